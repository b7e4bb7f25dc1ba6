<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>AccessRow</name>
    <message>
        <location filename="../Tovrik/settings/AccountSettings.cpp" line="34"/>
        <location filename="../Tovrik/settings/AccountSettings.cpp" line="38"/>
        <source>Access</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/settings/AccountSettings.cpp" line="47"/>
        <source>Unknown</source>
        <extracomment>An account&apos;s access level, when the server sent none</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/settings/AccountSettings.cpp" line="51"/>
        <source>On the waitlist</source>
        <extracomment>An account&apos;s access level</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/settings/AccountSettings.cpp" line="54"/>
        <source>Tester</source>
        <extracomment>An account&apos;s access level</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/settings/AccountSettings.cpp" line="57"/>
        <source>Admin</source>
        <extracomment>An account&apos;s access level</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/settings/AccountSettings.cpp" line="60"/>
        <source>User</source>
        <extracomment>An account&apos;s access level</extracomment>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>AccessibilityQuestion</name>
    <message>
        <location filename="../Tovrik/shell/AccessibilityQuestion.cpp" line="45"/>
        <location filename="../Tovrik/shell/AccessibilityQuestion.cpp" line="63"/>
        <source>Turn On Accessibility</source>
        <extracomment>The title of the question before the accessibility service is switched on</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/shell/AccessibilityQuestion.cpp" line="45"/>
        <source>Turn on accessibility for all applications?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/shell/AccessibilityQuestion.cpp" line="47"/>
        <source>Tovrik reads and replaces the text you select in other applications through your desktop&apos;s accessibility service. Applications that were already open may need to be restarted before Tovrik can reach their text.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/shell/AccessibilityQuestion.cpp" line="51"/>
        <source>Turn On</source>
        <extracomment>The button that switches the desktop&apos;s accessibility service on</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/shell/AccessibilityQuestion.cpp" line="64"/>
        <source>Tovrik can&apos;t work with this display</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/shell/AccessibilityQuestion.cpp" line="68"/>
        <source>The X server doesn&apos;t offer the RECORD extension, so Tovrik can&apos;t notice your Shift taps.</source>
        <extracomment>RECORD is the name of an X server extension</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/shell/AccessibilityQuestion.cpp" line="72"/>
        <source>The X server doesn&apos;t offer the XTEST extension, so Tovrik can&apos;t copy the selected text or paste the result.</source>
        <extracomment>XTEST is the name of an X server extension</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/shell/AccessibilityQuestion.cpp" line="74"/>
        <source>Turning on accessibility doesn&apos;t add what is missing. An X server started with both extensions does; most desktops start it that way.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>AccessibilityRow</name>
    <message>
        <location filename="../Tovrik/settings/GeneralSettings.cpp" line="63"/>
        <location filename="../Tovrik/settings/GeneralSettings.cpp" line="70"/>
        <source>Accessibility</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/settings/GeneralSettings.cpp" line="66"/>
        <source>Allowed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/settings/GeneralSettings.cpp" line="66"/>
        <source>Not allowed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/settings/GeneralSettings.cpp" line="76"/>
        <source>Turn On Accessibility…</source>
        <extracomment>Asks, then switches the desktop&apos;s accessibility service on (the Mac&apos;s &quot;Open Privacy &amp; Security…&quot;)</extracomment>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>AccessibilityScreen</name>
    <message>
        <location filename="../Tovrik/tour/WelcomeFinalScreens.cpp" line="107"/>
        <source>Allow Accessibility</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/tour/WelcomeFinalScreens.cpp" line="108"/>
        <source>Tovrik needs it to notice your Shift taps in any app, to see which text you selected and to put the result back.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/tour/WelcomeFinalScreens.cpp" line="120"/>
        <source>Turn On Accessibility…</source>
        <extracomment>Asks, then switches the desktop&apos;s accessibility service on (the Mac&apos;s &quot;Open Privacy &amp; Security…&quot;)</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/tour/WelcomeFinalScreens.cpp" line="128"/>
        <source>You can change this any time in your desktop&apos;s settings.</source>
        <extracomment>&quot;your desktop&apos;s settings&quot; stands where the Mac says &quot;System Settings&quot;</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/tour/WelcomeFinalScreens.cpp" line="142"/>
        <source>Not allowed yet. You can allow it later from the panel icon.</source>
        <extracomment>&quot;the panel icon&quot; (the tray) stands where the Mac says &quot;the menu bar icon&quot;</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/tour/WelcomeFinalScreens.cpp" line="121"/>
        <source>Later</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/tour/WelcomeFinalScreens.cpp" line="139"/>
        <source>Allowed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/tour/WelcomeFinalScreens.cpp" line="145"/>
        <source>Waiting for you to allow Tovrik…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/tour/WelcomeFinalScreens.cpp" line="147"/>
        <source>Not allowed yet</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>AccountSettings</name>
    <message>
        <location filename="../Tovrik/settings/AccountSettings.cpp" line="135"/>
        <source>This build has no Tovrik server set, so it has no account.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/settings/AccountSettings.cpp" line="144"/>
        <location filename="../Tovrik/settings/AccountSettings.cpp" line="215"/>
        <source>Account</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/settings/AccountSettings.cpp" line="144"/>
        <source>Developer token</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/settings/AccountSettings.cpp" line="146"/>
        <source>This build signs its requests with a developer token, so it uses no account.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/settings/AccountSettings.cpp" line="156"/>
        <source>Cancel Sign-In</source>
        <extracomment>Ends a sign-in that waits for the browser (the Mac&apos;s sign-in sheet has a Cancel button)</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/settings/AccountSettings.cpp" line="159"/>
        <source>Sign In…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/settings/AccountSettings.cpp" line="163"/>
        <source>Not signed in</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/settings/AccountSettings.cpp" line="170"/>
        <source>Tovrik needs an account to correct and translate your text. Sign in or create one in your browser, with an email code or a passkey.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/settings/AccountSettings.cpp" line="178"/>
        <source>Tovrik couldn&apos;t remove the session from the keyring. It tries again when you open Settings.</source>
        <extracomment>The session could not be deleted from the Secret Service; &quot;keyring&quot; stands where the Mac says &quot;Keychain&quot;</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/settings/AccountSettings.cpp" line="188"/>
        <source>Unknown email</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/settings/AccountSettings.cpp" line="190"/>
        <source>Signed in as</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/settings/AccountSettings.cpp" line="194"/>
        <source>Corrections and translations start once your account leaves the waitlist. Settings shows the change when you open it.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/settings/AccountSettings.cpp" line="199"/>
        <source>Manage Passkeys…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/settings/AccountSettings.cpp" line="201"/>
        <source>Passkeys</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/settings/AccountSettings.cpp" line="205"/>
        <source>Delete Account…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/settings/AccountSettings.cpp" line="211"/>
        <source>Sign Out</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/settings/AccountSettings.cpp" line="217"/>
        <source>Passkeys, other sessions and account deletion are managed on the account page in your browser.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ChoiceMenu</name>
    <message>
        <location filename="../Tovrik/menus/ChoiceMenu.cpp" line="54"/>
        <source>Rewrite As</source>
        <extracomment>The right trigger key&apos;s menu, a list of styles</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/menus/ChoiceMenu.cpp" line="56"/>
        <source>Translate Into</source>
        <extracomment>The left trigger key&apos;s menu, a list of languages</extracomment>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ExampleRow</name>
    <message>
        <location filename="../Tovrik/settings/ExampleRow.cpp" line="33"/>
        <source>%1 goes to %2</source>
        <extracomment>VoiceOver, a row of what a double tap does: text in one language goes to another</extracomment>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>FinishScreen</name>
    <message>
        <location filename="../Tovrik/tour/WelcomeFinalScreens.cpp" line="298"/>
        <source>That&apos;s the tour</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/tour/WelcomeFinalScreens.cpp" line="301"/>
        <source>Here is where Tovrik stands on this computer.</source>
        <extracomment>&quot;this computer&quot; stands where the Mac says &quot;this Mac&quot;</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/tour/WelcomeFinalScreens.cpp" line="316"/>
        <location filename="../Tovrik/tour/WelcomeFinalScreens.cpp" line="317"/>
        <source>Launch at login</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/tour/WelcomeFinalScreens.cpp" line="318"/>
        <source>Opens Tovrik when you log in. You can change this in Settings.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/tour/WelcomeFinalScreens.cpp" line="340"/>
        <source>Tovrik lives in the panel, top right, as </source>
        <extracomment>Followed by the panel icon&apos;s picture; &quot;the panel&quot; (where the tray is) stands where the Mac says &quot;the menu bar&quot;</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/tour/WelcomeFinalScreens.cpp" line="349"/>
        <source>Tovrik lives in the panel, top right, as the Tovrik icon. Choose Welcome in Settings, General, to see this tour again.</source>
        <extracomment>Read by screen readers in place of the sentence with the icon; &quot;the panel&quot; stands where the Mac says &quot;the menu bar&quot;</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/tour/WelcomeFinalScreens.cpp" line="375"/>
        <source>Tovrik works once it is. Choose Allow Accessibility Access… from the panel icon.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/tour/WelcomeFinalScreens.cpp" line="345"/>
        <source>. Choose Welcome in Settings, General, to see this tour again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/tour/WelcomeFinalScreens.cpp" line="371"/>
        <source>Accessibility is allowed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/tour/WelcomeFinalScreens.cpp" line="371"/>
        <source>Accessibility is not allowed yet</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>GeneralSettings</name>
    <message>
        <location filename="../Tovrik/settings/GeneralSettings.cpp" line="91"/>
        <source>Appearance</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/settings/GeneralSettings.cpp" line="97"/>
        <source>Lining</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/settings/GeneralSettings.cpp" line="106"/>
        <source>Permissions</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/settings/GeneralSettings.cpp" line="108"/>
        <source>Tovrik needs Accessibility to see the Shift key and to copy and paste the selected text.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/settings/GeneralSettings.cpp" line="115"/>
        <source>Welcome</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/settings/GeneralSettings.cpp" line="120"/>
        <source>Tour</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/settings/GeneralSettings.cpp" line="121"/>
        <source>Shows the tour of the four gestures again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/settings/GeneralSettings.cpp" line="127"/>
        <source>Version</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>GestureExplainer</name>
    <message>
        <location filename="../Tovrik/settings/GestureExplainer.cpp" line="43"/>
        <source>Keyboard drawing</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/settings/GestureExplainer.cpp" line="44"/>
        <source>%1 is marked</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/settings/GestureExplainer.cpp" line="53"/>
        <source>Gestures</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/settings/GestureExplainer.cpp" line="56"/>
        <source>Double-tap to translate the selection</source>
        <extracomment>A switch in Settings, Translate</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/settings/GestureExplainer.cpp" line="59"/>
        <source>Hold, then release, to pick a language</source>
        <extracomment>A switch in Settings, Translate</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/settings/GestureExplainer.cpp" line="63"/>
        <source>Double-tap to correct the selection</source>
        <extracomment>A switch in Settings, Rewrite</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/settings/GestureExplainer.cpp" line="66"/>
        <source>Hold, then release, to pick a style</source>
        <extracomment>A switch in Settings, Rewrite</extracomment>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>HUDController</name>
    <message>
        <location filename="../Tovrik/hud/HUDController.cpp" line="257"/>
        <source>Stopped</source>
        <extracomment>VoiceOver, once a correction or translation is stopped</extracomment>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>HUDState</name>
    <message>
        <location filename="../Tovrik/hud/HUDState.cpp" line="12"/>
        <source>Copied</source>
        <extracomment>The chip, when the result went to the clipboard</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/hud/HUDState.cpp" line="15"/>
        <source>Select text first</source>
        <extracomment>The chip, when a gesture found no selected text</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/hud/HUDState.cpp" line="29"/>
        <source>Release for styles</source>
        <extracomment>VoiceOver, the right trigger key held long enough to open its menu</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/hud/HUDState.cpp" line="31"/>
        <source>Release for languages</source>
        <extracomment>VoiceOver, the left trigger key held long enough to open its menu</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/hud/HUDState.cpp" line="34"/>
        <source>Correcting</source>
        <extracomment>VoiceOver, while the model corrects the text</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/hud/HUDState.cpp" line="37"/>
        <source>Translating</source>
        <extracomment>VoiceOver, while the model translates the text</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/hud/HUDState.cpp" line="40"/>
        <source>Done</source>
        <extracomment>VoiceOver, once the text is replaced</extracomment>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>LaunchAtLoginSection</name>
    <message>
        <location filename="../Tovrik/settings/GeneralSettings.cpp" line="22"/>
        <location filename="../Tovrik/settings/GeneralSettings.cpp" line="23"/>
        <source>Launch at login</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/settings/GeneralSettings.cpp" line="35"/>
        <source>Waiting for your approval in your desktop&apos;s settings</source>
        <extracomment>Launch at login switched off by the desktop; &quot;your desktop&apos;s settings&quot; stands where the Mac says &quot;System Settings&quot;</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/settings/GeneralSettings.cpp" line="37"/>
        <source>Open Startup Applications…</source>
        <extracomment>Opens the desktop&apos;s list of startup applications (the Mac&apos;s &quot;Login Items&quot;)</extracomment>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Lining</name>
    <message>
        <location filename="../Tovrik/settings/LiningPicker.cpp" line="35"/>
        <source>Navy</source>
        <comment>A lining color, in Settings</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/settings/LiningPicker.cpp" line="37"/>
        <source>Cobalt</source>
        <comment>A lining color, in Settings</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/settings/LiningPicker.cpp" line="39"/>
        <source>Black</source>
        <comment>A lining color, in Settings</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/settings/LiningPicker.cpp" line="41"/>
        <source>Oxblood</source>
        <comment>A lining color, in Settings</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/settings/LiningPicker.cpp" line="43"/>
        <source>Racing green</source>
        <comment>A lining color, in Settings</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/settings/LiningPicker.cpp" line="45"/>
        <source>Bengal stripe</source>
        <comment>A lining color, in Settings</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/settings/LiningPicker.cpp" line="47"/>
        <source>Tone on tone</source>
        <comment>A lining color, in Settings</comment>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>LiningPicker</name>
    <message>
        <location filename="../Tovrik/settings/LiningPicker.cpp" line="187"/>
        <source>Lining</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>LoginItem</name>
    <message>
        <location filename="../Tovrik/shell/LoginItem.cpp" line="126"/>
        <source>Tovrik couldn&apos;t add itself to your startup applications.</source>
        <extracomment>Launch at login failed to turn on; &quot;startup applications&quot; stands where the Mac says &quot;login items&quot;</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/shell/LoginItem.cpp" line="129"/>
        <source>Tovrik couldn&apos;t remove itself from your startup applications.</source>
        <extracomment>Launch at login failed to turn off; &quot;startup applications&quot; stands where the Mac says &quot;login items&quot;</extracomment>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>MenuArrangementSections</name>
    <message>
        <location filename="../Tovrik/settings/MenuArrangementSections.cpp" line="224"/>
        <source>Show %1 in the menu</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/settings/MenuArrangementSections.cpp" line="237"/>
        <source>Number key %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/settings/MenuArrangementSections.cpp" line="270"/>
        <source>Move %1 up</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/settings/MenuArrangementSections.cpp" line="271"/>
        <source>Move %1 down</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PausedNotice</name>
    <message>
        <location filename="../Tovrik/settings/PausedNotice.cpp" line="11"/>
        <source>Tovrik is paused</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/settings/PausedNotice.cpp" line="12"/>
        <source>Double taps and holds do nothing until you resume.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/settings/PausedNotice.cpp" line="20"/>
        <source>Resume Tovrik</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/settings/PausedNotice.cpp" line="33"/>
        <source>Changes cannot be saved: %1</source>
        <extracomment>Shown at the top of the settings while the settings file cannot be written; %1 is the system&apos;s reason, such as &quot;No space left on device&quot;.</extracomment>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <location filename="../Tovrik/tour/WelcomeFinalScreens.cpp" line="401"/>
        <source>You&apos;re not signed in yet</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/tour/WelcomeFinalScreens.cpp" line="403"/>
        <source>You&apos;re on the waitlist</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/tour/WelcomeFinalScreens.cpp" line="406"/>
        <source>You&apos;re ready to go</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/tour/WelcomeFinalScreens.cpp" line="408"/>
        <source>You&apos;re signed in</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/tour/WelcomeFinalScreens.cpp" line="410"/>
        <source>No server is configured in this build</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/tour/WelcomeFinalScreens.cpp" line="419"/>
        <source>Tovrik needs an account to correct and translate. Choose Sign In… from the panel icon when you&apos;re ready.</source>
        <extracomment>&quot;the panel icon&quot; (the tray) stands where the Mac says &quot;the menu bar icon&quot;</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/tour/WelcomeFinalScreens.cpp" line="422"/>
        <source>Your account exists, but access isn&apos;t open yet, so Tovrik can&apos;t work on real text for now. We&apos;ll email you when access opens.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/tour/WelcomeFinalScreens.cpp" line="427"/>
        <source>Select text in any app and use the gestures you just tried.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/tour/WelcomeFinalScreens.cpp" line="429"/>
        <source>Tovrik checks your access at your first gesture.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/tour/WelcomeFinalScreens.cpp" line="431"/>
        <source>Gestures say so until a build sets a server.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>RewriteSettings</name>
    <message>
        <location filename="../Tovrik/settings/RewriteSettings.cpp" line="13"/>
        <source>What a double tap corrects</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/settings/RewriteSettings.cpp" line="15"/>
        <source>Spelling, grammar and punctuation. The text keeps its language, its wording and its tone.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/settings/RewriteSettings.cpp" line="24"/>
        <source>Every style is hidden, so holding right Shift does nothing.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/settings/RewriteSettings.cpp" line="25"/>
        <source>Every style is hidden, so holding right Shift does nothing. A double tap still corrects.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/settings/RewriteSettings.cpp" line="30"/>
        <source>Rewrite As Menu</source>
        <extracomment>A section header, the right Shift key&apos;s menu</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/settings/RewriteSettings.cpp" line="32"/>
        <source>Hidden Styles</source>
        <extracomment>A section header, the styles the menu leaves out</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/settings/RewriteSettings.cpp" line="33"/>
        <source>Use the arrows to reorder. Every style also fixes errors and keeps the text&apos;s language.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>RewriterRules</name>
    <message>
        <location filename="../Tovrik/pipeline/RewriterRules.cpp" line="24"/>
        <source>You&apos;re offline</source>
        <extracomment>The chip, when the computer has no connection</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/pipeline/RewriterRules.cpp" line="27"/>
        <source>The model took too long</source>
        <extracomment>The chip, when the request timed out</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/pipeline/RewriterRules.cpp" line="30"/>
        <location filename="../Tovrik/pipeline/RewriterRules.cpp" line="64"/>
        <location filename="../Tovrik/pipeline/RewriterRules.cpp" line="76"/>
        <source>Something went wrong</source>
        <extracomment>The chip, for any other failure</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/pipeline/RewriterRules.cpp" line="41"/>
        <source>The reply was cut short</source>
        <extracomment>The chip, when the model hit its output limit</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/pipeline/RewriterRules.cpp" line="44"/>
        <source>Server refused the token</source>
        <extracomment>The chip, when the server refused a developer build&apos;s token</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/pipeline/RewriterRules.cpp" line="47"/>
        <source>Too long</source>
        <extracomment>The chip, when the selection is over the server&apos;s limit</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/pipeline/RewriterRules.cpp" line="50"/>
        <source>Too many requests, try again</source>
        <extracomment>The chip, when the server rate limits the account</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/pipeline/RewriterRules.cpp" line="53"/>
        <source>The model failed, try again</source>
        <extracomment>The chip, when the model failed behind the server</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/pipeline/RewriterRules.cpp" line="56"/>
        <source>You&apos;re on the waitlist</source>
        <extracomment>The chip, when the account cannot use Tovrik yet</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/pipeline/RewriterRules.cpp" line="59"/>
        <source>Sign in to use Tovrik</source>
        <extracomment>The chip, when no account is signed in</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/pipeline/RewriterRules.cpp" line="82"/>
        <source>No model configured</source>
        <extracomment>The chip, in a build with no server set</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/pipeline/RewriterRules.cpp" line="88"/>
        <source>The model sent back nothing</source>
        <extracomment>The chip, when the model&apos;s reply was empty</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/pipeline/RewriterRules.cpp" line="94"/>
        <source>Selection changed, try again</source>
        <extracomment>The chip, when the selection moved before Tovrik read it</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/pipeline/RewriterRules.cpp" line="100"/>
        <source>Not pasted</source>
        <extracomment>The chip, when the app in front never took the result and another copy replaced it on the clipboard</extracomment>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SettingsWindow</name>
    <message>
        <location filename="../Tovrik/settings/SettingsWindow.cpp" line="54"/>
        <source>Tovrik Settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/settings/SettingsWindow.cpp" line="67"/>
        <source>General</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/settings/SettingsWindow.cpp" line="69"/>
        <source>Translate</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/settings/SettingsWindow.cpp" line="71"/>
        <source>Rewrite</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/settings/SettingsWindow.cpp" line="73"/>
        <source>Account</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SignInScreen</name>
    <message>
        <location filename="../Tovrik/tour/WelcomeFinalScreens.cpp" line="172"/>
        <source>Sign in to Tovrik</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/tour/WelcomeFinalScreens.cpp" line="174"/>
        <source>Tovrik sends your selected text to a server to correct and translate it, so it needs an account. Signing in happens in your browser.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/tour/WelcomeFinalScreens.cpp" line="184"/>
        <location filename="../Tovrik/tour/WelcomeFinalScreens.cpp" line="230"/>
        <source>Sign In…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/tour/WelcomeFinalScreens.cpp" line="185"/>
        <source>Not Now</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/tour/WelcomeFinalScreens.cpp" line="190"/>
        <source>Waiting for the browser…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/tour/WelcomeFinalScreens.cpp" line="200"/>
        <source>A new account starts on the waitlist until access opens.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/tour/WelcomeFinalScreens.cpp" line="223"/>
        <source>Signed in as %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/tour/WelcomeFinalScreens.cpp" line="224"/>
        <source>Signed in as an unknown email</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/tour/WelcomeFinalScreens.cpp" line="230"/>
        <source>Cancel Sign-In</source>
        <extracomment>Ends a sign-in that waits for the browser (the Mac&apos;s sign-in sheet has a Cancel button)</extracomment>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>StopHitArea</name>
    <message>
        <location filename="../Tovrik/hud/ChipAccessible.cpp" line="32"/>
        <source>Stop</source>
        <extracomment>VoiceOver, the cross that stops a running correction or translation</extracomment>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Tovrik</name>
    <message>
        <location filename="../Tovrik/account/AccountController.cpp" line="138"/>
        <source>You&apos;re offline. Try again when you&apos;re connected.</source>
        <extracomment>A sign-in failure</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/account/AccountController.cpp" line="143"/>
        <source>Too many attempts. Try again in a minute.</source>
        <extracomment>A sign-in failure, when the server rate limits sign-ins</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/account/AccountController.cpp" line="148"/>
        <source>Sign-in isn&apos;t available right now. Try again later.</source>
        <extracomment>A sign-in failure, when accounts are off on the server</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/account/AccountController.cpp" line="153"/>
        <source>The sign-in link expired or was already used. Try again.</source>
        <extracomment>A sign-in failure</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/account/AccountController.cpp" line="158"/>
        <source>Sign-in didn&apos;t finish. Try again.</source>
        <extracomment>A sign-in failure</extracomment>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TranslateSettings</name>
    <message>
        <location filename="../Tovrik/settings/TranslateSettings.cpp" line="42"/>
        <source>Languages</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/settings/TranslateSettings.cpp" line="43"/>
        <source>I write in</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/settings/TranslateSettings.cpp" line="44"/>
        <source>I mostly translate into</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/settings/TranslateSettings.cpp" line="63"/>
        <source>What a double tap does</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/settings/TranslateSettings.cpp" line="74"/>
        <source>Every language is hidden, so holding left Shift does nothing.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/settings/TranslateSettings.cpp" line="75"/>
        <source>Every language is hidden, so holding left Shift does nothing. A double tap still translates.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/settings/TranslateSettings.cpp" line="80"/>
        <source>Translate Into Menu</source>
        <extracomment>A section header, the left Shift key&apos;s menu</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/settings/TranslateSettings.cpp" line="82"/>
        <source>Hidden Languages</source>
        <extracomment>A section header, the languages the menu leaves out</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/settings/TranslateSettings.cpp" line="83"/>
        <source>Use the arrows to reorder. The first nine take the number keys 1 to 9.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/settings/TranslateSettings.cpp" line="108"/>
        <source>%1 text</source>
        <extracomment>Text written in a language, such as English (United States) text</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/settings/TranslateSettings.cpp" line="109"/>
        <source>Any other language</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/settings/TranslateSettings.cpp" line="110"/>
        <source>A second double tap within 10 minutes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/settings/TranslateSettings.cpp" line="110"/>
        <source>Your original text</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/settings/TranslateSettings.cpp" line="111"/>
        <source>A second double tap within 10 minutes puts your original text back</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TrayIcon</name>
    <message>
        <location filename="../Tovrik/shell/TrayIcon.cpp" line="49"/>
        <source>Tovrik, paused</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TrayMenu</name>
    <message>
        <location filename="../Tovrik/shell/TrayMenu.cpp" line="75"/>
        <source>Right ⇧ corrects, Left ⇧ translates</source>
        <extracomment>The menu bar menu&apos;s line under its title: what a double tap of each Shift key does</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/shell/TrayMenu.cpp" line="78"/>
        <source>Allow Accessibility Access…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/shell/TrayMenu.cpp" line="80"/>
        <source>Resume Tovrik</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/shell/TrayMenu.cpp" line="83"/>
        <source>Pause Tovrik</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/shell/TrayMenu.cpp" line="88"/>
        <source>Check for Updates…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/shell/TrayMenu.cpp" line="90"/>
        <source>Settings…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/shell/TrayMenu.cpp" line="91"/>
        <source>Quit Tovrik</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/shell/TrayMenu.cpp" line="100"/>
        <source>No model configured</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/shell/TrayMenu.cpp" line="103"/>
        <source>Developer token, no account</source>
        <extracomment>The menu bar menu&apos;s account line of a build that signs its requests with a developer token</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/shell/TrayMenu.cpp" line="109"/>
        <source>Not signed in</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/shell/TrayMenu.cpp" line="114"/>
        <source>Cancel Sign-In</source>
        <extracomment>Ends a sign-in that waits for the browser (the Mac&apos;s sign-in sheet has a Cancel button)</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/shell/TrayMenu.cpp" line="118"/>
        <source>Sign In…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/shell/TrayMenu.cpp" line="123"/>
        <source>On the waitlist</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/shell/TrayMenu.cpp" line="126"/>
        <source>Signed in as an unknown email</source>
        <extracomment>The menu bar menu&apos;s account line, signed in while the server could not tell the email</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/shell/TrayMenu.cpp" line="128"/>
        <source>Signed in as %1</source>
        <extracomment>The menu bar menu&apos;s account line, the argument the account&apos;s email</extracomment>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TurnOffInSection</name>
    <message>
        <location filename="../Tovrik/settings/TurnOffInSection.cpp" line="34"/>
        <source>Turn off in</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/settings/TurnOffInSection.cpp" line="36"/>
        <source>Tovrik does nothing in these apps.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/settings/TurnOffInSection.cpp" line="93"/>
        <source>Choose the apps where Tovrik does nothing.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/settings/TurnOffInSection.cpp" line="94"/>
        <source>Applications (*.desktop)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/settings/TurnOffInSection.cpp" line="106"/>
        <source>Add</source>
        <extracomment>The open panel&apos;s button, which adds the chosen apps to Turn off in</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/settings/TurnOffInSection.cpp" line="129"/>
        <source>No apps. Tovrik works everywhere.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/settings/TurnOffInSection.cpp" line="159"/>
        <source>Remove %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/settings/TurnOffInSection.cpp" line="168"/>
        <source>Add App</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/settings/TurnOffInSection.cpp" line="192"/>
        <source>Choose…</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>UpdateCheckWindow</name>
    <message>
        <location filename="../Tovrik/updater/UpdateCheckWindow.cpp" line="15"/>
        <source>Software Update</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/updater/UpdateCheckWindow.cpp" line="31"/>
        <location filename="../Tovrik/updater/UpdateCheckWindow.cpp" line="104"/>
        <source>Release notes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/updater/UpdateCheckWindow.cpp" line="33"/>
        <source>Download progress</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/updater/UpdateCheckWindow.cpp" line="69"/>
        <source>Checking for updates…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/updater/UpdateCheckWindow.cpp" line="75"/>
        <location filename="../Tovrik/updater/UpdateCheckWindow.cpp" line="127"/>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/updater/UpdateCheckWindow.cpp" line="82"/>
        <source>You&apos;re up to date</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/updater/UpdateCheckWindow.cpp" line="84"/>
        <source>%1 %2 is the newest version available.</source>
        <extracomment>The update window&apos;s line under &quot;You&apos;re up to date&quot;; %1 the program&apos;s name, %2 its version</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/updater/UpdateCheckWindow.cpp" line="88"/>
        <location filename="../Tovrik/updater/UpdateCheckWindow.cpp" line="159"/>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/updater/UpdateCheckWindow.cpp" line="96"/>
        <source>A new version of %1 is available</source>
        <extracomment>The update window&apos;s heading when a newer version exists; %1 the program&apos;s name, %2 the new version</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/updater/UpdateCheckWindow.cpp" line="99"/>
        <source>%1 %2 is available; you have %3.</source>
        <extracomment>%1 the program&apos;s name, %2 the new version, %3 the running version</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/updater/UpdateCheckWindow.cpp" line="108"/>
        <source>Install and Relaunch</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/updater/UpdateCheckWindow.cpp" line="108"/>
        <source>Later</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/updater/UpdateCheckWindow.cpp" line="116"/>
        <source>Downloading %1 %2…</source>
        <extracomment>%1 the program&apos;s name, %2 the new version</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/updater/UpdateCheckWindow.cpp" line="121"/>
        <source>%1 of %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/updater/UpdateCheckWindow.cpp" line="136"/>
        <source>Installing %1 %2…</source>
        <extracomment>%1 the program&apos;s name, %2 the new version</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/updater/UpdateCheckWindow.cpp" line="148"/>
        <source>The update failed</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>WelcomeWindowController</name>
    <message>
        <location filename="../Tovrik/tour/WelcomeWindowController.cpp" line="195"/>
        <location filename="../Tovrik/tour/WelcomeWindowController.cpp" line="196"/>
        <source>Welcome to Tovrik</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
