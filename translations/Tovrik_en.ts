<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>AccessRow</name>
    <message>
        <location filename="../Tovrik/settings/AccountSettings.cpp" line="35"/>
        <location filename="../Tovrik/settings/AccountSettings.cpp" line="39"/>
        <source>Access</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/settings/AccountSettings.cpp" line="48"/>
        <source>Unknown</source>
        <extracomment>An account&apos;s access level, when the server sent none</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/settings/AccountSettings.cpp" line="52"/>
        <source>On the waitlist</source>
        <extracomment>An account&apos;s access level</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/settings/AccountSettings.cpp" line="55"/>
        <source>Tester</source>
        <extracomment>An account&apos;s access level</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/settings/AccountSettings.cpp" line="58"/>
        <source>Admin</source>
        <extracomment>An account&apos;s access level</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/settings/AccountSettings.cpp" line="61"/>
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
        <location filename="../Tovrik/tour/WelcomeFinalScreens.cpp" line="73"/>
        <source>Allow Accessibility</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/tour/WelcomeFinalScreens.cpp" line="74"/>
        <source>Tovrik needs it to notice your Shift taps in any app, to see which text you selected and to put the result back.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/tour/WelcomeFinalScreens.cpp" line="86"/>
        <source>Turn On Accessibility…</source>
        <extracomment>Asks, then switches the desktop&apos;s accessibility service on (the Mac&apos;s &quot;Open Privacy &amp; Security…&quot;)</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/tour/WelcomeFinalScreens.cpp" line="94"/>
        <source>You can change this any time in your desktop&apos;s settings.</source>
        <extracomment>&quot;your desktop&apos;s settings&quot; stands where the Mac says &quot;System Settings&quot;</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/tour/WelcomeFinalScreens.cpp" line="108"/>
        <source>Not allowed yet. You can allow it later from the panel icon.</source>
        <extracomment>&quot;the panel icon&quot; (the tray) stands where the Mac says &quot;the menu bar icon&quot;</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/tour/WelcomeFinalScreens.cpp" line="87"/>
        <source>Later</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/tour/WelcomeFinalScreens.cpp" line="105"/>
        <source>Allowed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/tour/WelcomeFinalScreens.cpp" line="111"/>
        <source>Waiting for you to allow Tovrik…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/tour/WelcomeFinalScreens.cpp" line="114"/>
        <source>Not allowed yet</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>AccountSettings</name>
    <message>
        <location filename="../Tovrik/settings/AccountSettings.cpp" line="136"/>
        <source>This build has no Tovrik server set, so it has no account.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/settings/AccountSettings.cpp" line="145"/>
        <location filename="../Tovrik/settings/AccountSettings.cpp" line="216"/>
        <source>Account</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/settings/AccountSettings.cpp" line="145"/>
        <source>Developer token</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/settings/AccountSettings.cpp" line="147"/>
        <source>This build signs its requests with a developer token, so it uses no account.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/settings/AccountSettings.cpp" line="157"/>
        <source>Cancel Sign-In</source>
        <extracomment>Ends a sign-in that waits for the browser (the Mac&apos;s sign-in sheet has a Cancel button)</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/settings/AccountSettings.cpp" line="160"/>
        <source>Sign In…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/settings/AccountSettings.cpp" line="164"/>
        <source>Not signed in</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/settings/AccountSettings.cpp" line="171"/>
        <source>Tovrik needs an account to correct and translate your text. Sign in or create one in your browser, with an email code or a passkey.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/settings/AccountSettings.cpp" line="179"/>
        <source>Tovrik couldn&apos;t remove the session from the keyring. It tries again when you open Settings.</source>
        <extracomment>The session could not be deleted from the Secret Service; &quot;keyring&quot; stands where the Mac says &quot;Keychain&quot;</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/settings/AccountSettings.cpp" line="189"/>
        <source>Unknown email</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/settings/AccountSettings.cpp" line="191"/>
        <source>Signed in as</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/settings/AccountSettings.cpp" line="195"/>
        <source>Corrections and translations start once your account leaves the waitlist. Settings shows the change when you open it.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/settings/AccountSettings.cpp" line="200"/>
        <source>Manage Passkeys…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/settings/AccountSettings.cpp" line="202"/>
        <source>Passkeys</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/settings/AccountSettings.cpp" line="206"/>
        <source>Delete Account…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/settings/AccountSettings.cpp" line="212"/>
        <source>Sign Out</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/settings/AccountSettings.cpp" line="218"/>
        <source>Passkeys, other sessions and account deletion are managed on the account page in your browser.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>AppChooser</name>
    <message>
        <location filename="../Tovrik/settings/AppChooser.cpp" line="33"/>
        <source>Choose Apps</source>
        <extracomment>The title of the window that picks installed apps for Turn off in</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/settings/AppChooser.cpp" line="35"/>
        <source>Choose the apps where Tovrik does nothing.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/settings/AppChooser.cpp" line="40"/>
        <location filename="../Tovrik/settings/AppChooser.cpp" line="41"/>
        <source>Search</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/settings/AppChooser.cpp" line="50"/>
        <source>Apps</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/settings/AppChooser.cpp" line="61"/>
        <source>Add</source>
        <extracomment>The button that adds the chosen apps to Turn off in</extracomment>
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
        <extracomment>Screen reader, a row of what a double tap does: text in one language goes to another</extracomment>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>FinishScreen</name>
    <message>
        <location filename="../Tovrik/tour/WelcomeFinalScreens.cpp" line="268"/>
        <source>That&apos;s the tour</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/tour/WelcomeFinalScreens.cpp" line="271"/>
        <source>Here is where Tovrik stands on this computer.</source>
        <extracomment>&quot;this computer&quot; stands where the Mac says &quot;this Mac&quot;</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/tour/WelcomeFinalScreens.cpp" line="286"/>
        <location filename="../Tovrik/tour/WelcomeFinalScreens.cpp" line="287"/>
        <source>Launch at login</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/tour/WelcomeFinalScreens.cpp" line="288"/>
        <source>Opens Tovrik when you log in. You can change this in Settings.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/tour/WelcomeFinalScreens.cpp" line="330"/>
        <source>Tovrik works once it is. Choose Allow Accessibility Access… from the panel icon.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/tour/WelcomeFinalScreens.cpp" line="354"/>
        <source>Tovrik lives in the panel as </source>
        <extracomment>Followed by the panel icon&apos;s picture; &quot;the panel&quot; (where the tray is) stands where the Mac says &quot;the menu bar, top right&quot;: a panel may sit on any edge of the screen</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/tour/WelcomeFinalScreens.cpp" line="358"/>
        <source>. Choose Welcome in Settings, General, to see this tour again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/tour/WelcomeFinalScreens.cpp" line="326"/>
        <source>Accessibility is allowed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/tour/WelcomeFinalScreens.cpp" line="304"/>
        <source>Tovrik lives in the panel as the Tovrik icon. Choose Welcome in Settings, General, to see this tour again.</source>
        <extracomment>Read by screen readers in place of the sentence with the icon; &quot;the panel&quot; stands where the Mac says &quot;the menu bar, top right&quot;: a panel may sit on any edge of the screen</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/tour/WelcomeFinalScreens.cpp" line="326"/>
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
        <extracomment>Screen reader, once a correction or translation is stopped</extracomment>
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
        <extracomment>Screen reader, the right trigger key held long enough to open its menu</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/hud/HUDState.cpp" line="31"/>
        <source>Release for languages</source>
        <extracomment>Screen reader, the left trigger key held long enough to open its menu</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/hud/HUDState.cpp" line="34"/>
        <source>Correcting</source>
        <extracomment>Screen reader, while the model corrects the text</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/hud/HUDState.cpp" line="37"/>
        <source>Translating</source>
        <extracomment>Screen reader, while the model translates the text</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/hud/HUDState.cpp" line="40"/>
        <source>Done</source>
        <extracomment>Screen reader, once the text is replaced</extracomment>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>LaunchAtLoginSection</name>
    <message>
        <location filename="../Tovrik/settings/GeneralSettings.cpp" line="23"/>
        <location filename="../Tovrik/settings/GeneralSettings.cpp" line="24"/>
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
        <location filename="../Tovrik/settings/MenuArrangementSections.cpp" line="226"/>
        <source>Show %1 in the menu</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/settings/MenuArrangementSections.cpp" line="239"/>
        <source>Number key %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/settings/MenuArrangementSections.cpp" line="272"/>
        <source>Move %1 up</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/settings/MenuArrangementSections.cpp" line="273"/>
        <source>Move %1 down</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PausedNotice</name>
    <message>
        <location filename="../Tovrik/settings/PausedNotice.cpp" line="12"/>
        <source>Tovrik is paused</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/settings/PausedNotice.cpp" line="13"/>
        <source>Double taps and holds do nothing until you resume.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/settings/PausedNotice.cpp" line="21"/>
        <source>Resume Tovrik</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/settings/PausedNotice.cpp" line="34"/>
        <source>Changes cannot be saved: %1</source>
        <extracomment>Shown at the top of the settings while the settings file cannot be written; %1 is the system&apos;s reason, such as &quot;No space left on device&quot;.</extracomment>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <location filename="../Tovrik/tour/WelcomeFinalScreens.cpp" line="377"/>
        <source>You&apos;re not signed in yet</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/tour/WelcomeFinalScreens.cpp" line="379"/>
        <source>You&apos;re on the waitlist</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/tour/WelcomeFinalScreens.cpp" line="382"/>
        <source>You&apos;re ready to go</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/tour/WelcomeFinalScreens.cpp" line="384"/>
        <source>You&apos;re signed in</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/tour/WelcomeFinalScreens.cpp" line="386"/>
        <source>No server is configured in this build</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/tour/WelcomeFinalScreens.cpp" line="395"/>
        <source>Tovrik needs an account to correct and translate. Choose Sign In… from the panel icon when you&apos;re ready.</source>
        <extracomment>&quot;the panel icon&quot; (the tray) stands where the Mac says &quot;the menu bar icon&quot;</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/tour/WelcomeFinalScreens.cpp" line="398"/>
        <source>Your account exists, but access isn&apos;t open yet, so Tovrik can&apos;t work on real text for now. We&apos;ll email you when access opens.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/tour/WelcomeFinalScreens.cpp" line="403"/>
        <source>Select text in any app and use the gestures you just tried.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/tour/WelcomeFinalScreens.cpp" line="405"/>
        <source>Tovrik checks your access at your first gesture.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/tour/WelcomeFinalScreens.cpp" line="407"/>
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
        <location filename="../Tovrik/settings/SettingsWindow.cpp" line="58"/>
        <source>Tovrik Settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/settings/SettingsWindow.cpp" line="72"/>
        <location filename="../Tovrik/settings/SettingsWindow.cpp" line="73"/>
        <source>General</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/settings/SettingsWindow.cpp" line="74"/>
        <location filename="../Tovrik/settings/SettingsWindow.cpp" line="75"/>
        <source>Translate</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/settings/SettingsWindow.cpp" line="76"/>
        <location filename="../Tovrik/settings/SettingsWindow.cpp" line="77"/>
        <source>Rewrite</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/settings/SettingsWindow.cpp" line="78"/>
        <location filename="../Tovrik/settings/SettingsWindow.cpp" line="79"/>
        <source>Account</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SignInScreen</name>
    <message>
        <location filename="../Tovrik/tour/WelcomeFinalScreens.cpp" line="140"/>
        <source>Sign in to Tovrik</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/tour/WelcomeFinalScreens.cpp" line="142"/>
        <source>Tovrik sends your selected text to a server to correct and translate it, so it needs an account. Signing in happens in your browser.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/tour/WelcomeFinalScreens.cpp" line="152"/>
        <location filename="../Tovrik/tour/WelcomeFinalScreens.cpp" line="198"/>
        <source>Sign In…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/tour/WelcomeFinalScreens.cpp" line="153"/>
        <source>Not Now</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/tour/WelcomeFinalScreens.cpp" line="158"/>
        <source>Waiting for the browser…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/tour/WelcomeFinalScreens.cpp" line="168"/>
        <source>A new account starts on the waitlist until access opens.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/tour/WelcomeFinalScreens.cpp" line="191"/>
        <source>Signed in as %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/tour/WelcomeFinalScreens.cpp" line="192"/>
        <source>Signed in as an unknown email</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/tour/WelcomeFinalScreens.cpp" line="198"/>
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
        <extracomment>Screen reader, the cross that stops a running correction or translation</extracomment>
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
        <location filename="../Tovrik/settings/TurnOffInSection.cpp" line="32"/>
        <source>Turn off in</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/settings/TurnOffInSection.cpp" line="34"/>
        <source>Tovrik does nothing in these apps.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/settings/TurnOffInSection.cpp" line="112"/>
        <source>No apps. Tovrik works everywhere.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/settings/TurnOffInSection.cpp" line="142"/>
        <source>Remove %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/settings/TurnOffInSection.cpp" line="151"/>
        <source>Add App</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/settings/TurnOffInSection.cpp" line="177"/>
        <source>Choose…</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>UpdateCheckWindow</name>
    <message>
        <location filename="../Tovrik/updater/UpdateCheckWindow.cpp" line="17"/>
        <source>Software Update</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/updater/UpdateCheckWindow.cpp" line="35"/>
        <location filename="../Tovrik/updater/UpdateCheckWindow.cpp" line="108"/>
        <source>Release notes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/updater/UpdateCheckWindow.cpp" line="37"/>
        <source>Download progress</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/updater/UpdateCheckWindow.cpp" line="73"/>
        <source>Checking for updates…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/updater/UpdateCheckWindow.cpp" line="79"/>
        <location filename="../Tovrik/updater/UpdateCheckWindow.cpp" line="131"/>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/updater/UpdateCheckWindow.cpp" line="86"/>
        <source>You&apos;re up to date</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/updater/UpdateCheckWindow.cpp" line="88"/>
        <source>%1 %2 is the newest version available.</source>
        <extracomment>The update window&apos;s line under &quot;You&apos;re up to date&quot;; %1 the program&apos;s name, %2 its version</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/updater/UpdateCheckWindow.cpp" line="92"/>
        <location filename="../Tovrik/updater/UpdateCheckWindow.cpp" line="163"/>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/updater/UpdateCheckWindow.cpp" line="100"/>
        <source>A new version of %1 is available</source>
        <extracomment>The update window&apos;s heading when a newer version exists; %1 the program&apos;s name, %2 the new version</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/updater/UpdateCheckWindow.cpp" line="103"/>
        <source>%1 %2 is available; you have %3.</source>
        <extracomment>%1 the program&apos;s name, %2 the new version, %3 the running version</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/updater/UpdateCheckWindow.cpp" line="112"/>
        <source>Install and Relaunch</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/updater/UpdateCheckWindow.cpp" line="112"/>
        <source>Later</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/updater/UpdateCheckWindow.cpp" line="120"/>
        <source>Downloading %1 %2…</source>
        <extracomment>%1 the program&apos;s name, %2 the new version</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/updater/UpdateCheckWindow.cpp" line="125"/>
        <source>%1 of %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/updater/UpdateCheckWindow.cpp" line="140"/>
        <source>Installing %1 %2…</source>
        <extracomment>%1 the program&apos;s name, %2 the new version</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Tovrik/updater/UpdateCheckWindow.cpp" line="152"/>
        <source>The update failed</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>WelcomeView</name>
    <message>
        <location filename="../Tovrik/tour/WelcomeView.cpp" line="357"/>
        <source>Welcome to Tovrik</source>
        <extracomment>The welcome window&apos;s title</extracomment>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>WelcomeWindowController</name>
    <message>
        <location filename="../Tovrik/tour/WelcomeWindowController.cpp" line="199"/>
        <location filename="../Tovrik/tour/WelcomeWindowController.cpp" line="200"/>
        <source>Welcome to Tovrik</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
