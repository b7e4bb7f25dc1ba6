/*
 * Serves the account pages and the JSON account API over HTTP, leaving each decision about
 * passwords, codes and sessions to the shared AccountDirectory. A program's sign-in runs from the
 * login form to a redirect that carries a one-time code, then from that code to a session token,
 * and from the session token to access tokens, which the registered verifier later checks. The
 * browser gets a separate session of its own, kept in a cookie and read by the account page.
 * Handlers keep no state between requests: what the login needs travels in hidden form fields.
 * None of them catches AccountStore::Failure, so a failing database is not turned into a 401 here.
 */
#include "server/account/AccountRoutes.h"
#include "server/RequestAuth.h"
#include "server/account/TokenExchange.h"

#include "server/Server.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

using RequestAuth::bearerOf;

namespace {

// The setter and the account page's reader share this name; changing it makes browsers that are
// already signed in see the form again.
constexpr const char *browserCookie = "tovrik_browser";

// Works in a single pass, so the ampersand of an entity just written is not escaped again: a&"b
// becomes a&amp;&quot;b. Both kinds of quote are covered, so the result fits inside a quoted
// attribute as well as in text.
std::string escapeHtml(const std::string &text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Encodes everything but letters, digits, hyphen, dot and underscore. Qt would leave the tilde
// alone, so it is asked for explicitly: "a b~" becomes "a%20b%7E".
std::string escapeQuery(const std::string &value)
{
    return QByteArray::fromStdString(value).toPercentEncoding("", "~").toStdString();
}

// The title is escaped here, but the body is inserted as it stands, because it is markup. Whoever
// builds a body must pass each outside value through escapeHtml first.
std::string page(const std::string &title, const std::string &body)
{
    return "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
           "<title>" +
           escapeHtml(title) +
           "</title>"
           "<style>body{font-family:sans-serif;max-width:26rem;margin:4rem auto;padding:0 1rem}"
           "label{display:block;margin:.8rem 0 .2rem}input{width:100%;padding:.4rem;box-sizing:border-box}"
           "button{margin-top:1rem;padding:.5rem 1.2rem}.error{color:#a00}</style></head><body>" +
           body + "</body></html>\n";
}

void sendPage(httplib::Response &response, int status, const std::string &title, const std::string &body)
{
    response.status = status;
    // The pages carry one-time values; nothing may keep them or frame them.
    response.set_header("Cache-Control", "no-store");
    response.set_header("X-Frame-Options", "DENY");
    // The login page's own address holds the state and challenge in its query; this keeps the
    // browser from passing that address on to another site.
    response.set_header("Referrer-Policy", "no-referrer");
    response.set_content(page(title, body), "text/html; charset=utf-8");
}

void sendJson(httplib::Response &response, int status, const QJsonObject &object)
{
    response.status = status;
    // Replies sent through here can hold session or access tokens, so caches must not keep them.
    response.set_header("Cache-Control", "no-store");
    response.set_content(QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString(),
                         "application/json");
}

void sendRefusal(httplib::Response &response, int status, const std::string &code, const std::string &message)
{
    sendJson(
        response, status,
        QJsonObject{{"code", QString::fromStdString(code)}, {"message", QString::fromStdString(message)}});
}

std::string cookieOf(const httplib::Request &request, const std::string &name)
{
    return RequestAuth::cookieValue(request.get_header_value("Cookie"), name);
}

// One text for both an unknown address and a wrong password, matching Reason::wrong, so the page
// does not tell which addresses have an account.
constexpr const char *wrongPassword = "Wrong e-mail address or password.";

// The page says when the hold ends, rounded up, so that trying then is never too early.
std::string tooManyAttempts(int seconds)
{
    // Adding 59 before the integer division rounds up: 60 seconds give 1 minute, 61 give 2. Below
    // 60 the seconds are shown exactly, so 59 reads "59 seconds".
    const int minutes = (seconds + 59) / 60;
    const std::string when = seconds < 60 ? std::to_string(seconds) + (seconds == 1 ? " second" : " seconds")
                                          : std::to_string(minutes) + (minutes == 1 ? " minute" : " minutes");
    return "Too many sign-in attempts. Try again in " + when + ".";
}

// 401 for a wrong password; 429 with Retry-After while held, and the text that says when.
template<typename Form>
void sendRefusedSignIn(httplib::Response &response, const AccountDirectory::PasswordRefusal &refusal,
                       const std::string &title, Form form)
{
    if (refusal.reason == AccountDirectory::PasswordRefusal::Reason::wrong)
        return sendPage(response, 401, title, form(wrongPassword));
    sendPage(response, 429, title, form(tooManyAttempts(refusal.retryAfter)));
    response.set_header("Retry-After", std::to_string(refusal.retryAfter));
}

// The three values that tie a browser sign-in to the program that started it. They arrive in the
// query of the GET and again as form fields of the POST, and are read the same way in both.
struct SignInParameters
{
    std::string state;
    std::string codeChallenge;
    std::string redirectURI;

    static SignInParameters of(const httplib::Request &request)
    {
        return {request.get_param_value("state"), request.get_param_value("code_challenge"),
                request.get_param_value("redirect_uri")};
    }

    // Only the program's own callback: the login page must not redirect a code anywhere else.
    bool valid() const
    {
        // A missing parameter reads as an empty string, so a request without a state fails here
        // too. The state may be at most 256 bytes, and the callback must match exactly, with no
        // prefix or added query accepted.
        return !state.empty() && state.size() <= 256 && AccountDirectory::isCodeChallenge(codeChallenge) &&
               redirectURI == AccountDirectory::redirectURI;
    }
};

std::string loginForm(const SignInParameters &parameters, const std::string &email, const std::string &error)
{
    std::string body = "<h1>Sign in to Tovrik</h1>";
    if (!error.empty())
        body += "<p class=\"error\" role=\"alert\">" + escapeHtml(error) + "</p>";
    // The hidden fields carry the sign-in's parameters to the POST, since the server stores
    // nothing about a sign-in before the password is accepted. After a refusal the e-mail address
    // is filled in again, the password is not.
    body += "<form method=\"post\" action=\"/login\">"
            "<input type=\"hidden\" name=\"state\" value=\"" +
            escapeHtml(parameters.state) +
            "\">"
            "<input type=\"hidden\" name=\"code_challenge\" value=\"" +
            escapeHtml(parameters.codeChallenge) +
            "\">"
            "<input type=\"hidden\" name=\"redirect_uri\" value=\"" +
            escapeHtml(parameters.redirectURI) +
            "\">"
            "<label for=\"email\">E-mail address</label>"
            "<input id=\"email\" name=\"email\" type=\"email\" autocomplete=\"username\" required value=\"" +
            escapeHtml(email) +
            "\">"
            "<label for=\"password\">Password</label>"
            "<input id=\"password\" name=\"password\" type=\"password\" autocomplete=\"current-password\" "
            "required>"
            "<button type=\"submit\">Sign In</button></form>";
    return body;
}

// Unlike the login form it has no hidden fields: no program is waiting for a code, so there is no
// state or challenge to carry.
std::string accountForm(const std::string &email, const std::string &error)
{
    std::string body = "<h1>Your Tovrik account</h1><p>Sign in to manage your account.</p>";
    if (!error.empty())
        body += "<p class=\"error\" role=\"alert\">" + escapeHtml(error) + "</p>";
    body += "<form method=\"post\" action=\"/account\">"
            "<label for=\"email\">E-mail address</label>"
            "<input id=\"email\" name=\"email\" type=\"email\" autocomplete=\"username\" required value=\"" +
            escapeHtml(email) +
            "\">"
            "<label for=\"password\">Password</label>"
            "<input id=\"password\" name=\"password\" type=\"password\" autocomplete=\"current-password\" "
            "required><button type=\"submit\">Sign In</button></form>";
    return body;
}

void sendInvalidLink(httplib::Response &response)
{
    sendPage(response, 400, "Sign-in link not valid",
             "<h1>This sign-in link is not valid</h1><p>Start the sign-in again from Tovrik.</p>");
}

// With no Expires or Max-Age the browser drops the cookie when its own session ends. HttpOnly
// hides it from page scripts, and SameSite=Lax keeps it off cross-site form posts. The value is
// written unescaped, so it must not contain a semicolon.
void setBrowserCookie(httplib::Response &response, const std::string &value)
{
    response.set_header("Set-Cookie",
                        std::string(browserCookie) + "=" + value + "; Path=/; HttpOnly; SameSite=Lax");
}

void registerPages(Server &server, const std::shared_ptr<AccountDirectory> &directory)
{
    server.http().Get("/login", [](const httplib::Request &request, httplib::Response &response) {
        const SignInParameters parameters = SignInParameters::of(request);
        if (!parameters.valid())
            return sendInvalidLink(response);
        sendPage(response, 200, "Sign in to Tovrik", loginForm(parameters, {}, {}));
    });

    server.http().Post("/login", [&server, directory](const httplib::Request &request,
                                                      httplib::Response &response) {
        const SignInParameters parameters = SignInParameters::of(request);
        // Checked again although the GET already did so: the hidden fields come back from the
        // browser and could hold anything. It comes before the password check, so a bad link makes
        // no sign-in attempt.
        if (!parameters.valid())
            return sendInvalidLink(response);
        const std::string email = request.get_param_value("email");
        const std::string password = request.get_param_value("password");
        // One correct password yields two results: the code, bound to this state and challenge,
        // for the program, and the token for the browser's cookie.
        const auto signedIn = directory->signInWithPassword(
            email, password, parameters.state, parameters.codeChallenge, server.clientAddress(request));
        if (!signedIn) {
            return sendRefusedSignIn(
                response, signedIn.error(), "Sign in to Tovrik",
                [&](const std::string &error) { return loginForm(parameters, email, error); });
        }
        setBrowserCookie(response, signedIn->browserToken);
        // 303 makes the browser follow with a GET, so the posted password is not sent on to the
        // callback.
        response.status = 303;
        response.set_header("Cache-Control", "no-store");
        // Escaping keeps a state such as "a&b" in one piece, as state=a%26b, instead of starting
        // another parameter. The callback itself needs none, since valid() has matched it against
        // the constant.
        response.set_header("Location", parameters.redirectURI + "?state=" + escapeQuery(parameters.state) +
                                            "&code=" + escapeQuery(signedIn->code));
    });

    server.http().Get("/account", [directory](const httplib::Request &request, httplib::Response &response) {
        if (const auto user = directory->browserUser(cookieOf(request, browserCookie))) {
            return sendPage(response, 200, "Your Tovrik account",
                            "<h1>Your Tovrik account</h1><p>Signed in as <strong>" + escapeHtml(user->email) +
                                "</strong>.</p><p>Access: " + escapeHtml(user->access) + "</p>");
        }
        // A visitor without a live browser session gets the form with 200, not 401, as this is the
        // page's normal starting point.
        sendPage(response, 200, "Your Tovrik account", accountForm({}, {}));
    });

    server.http().Post(
        "/account", [&server, directory](const httplib::Request &request, httplib::Response &response) {
            const std::string email = request.get_param_value("email");
            const auto browser = directory->startBrowserSession(email, request.get_param_value("password"),
                                                                server.clientAddress(request));
            if (!browser) {
                return sendRefusedSignIn(response, browser.error(), "Your Tovrik account",
                                         [&](const std::string &error) { return accountForm(email, error); });
            }
            setBrowserCookie(response, *browser);
            response.status = 303;
            // Leads back to the GET handler, which finds the new cookie and shows the account;
            // reloading that page does not post the password again.
            response.set_header("Location", "/account");
        });
}

void registerApi(Server &server, const std::shared_ptr<AccountDirectory> &directory)
{
    server.http().Post("/api/auth/electron/token", [directory](const httplib::Request &request,
                                                               httplib::Response &response) {
        const std::optional<TokenExchange> body = TokenExchange::parse(request.body);
        if (!body)
            return sendRefusal(response, 400, "INVALID_REQUEST", "token, state and code_verifier are needed");
        // The request's "token" is the one-time code from the redirect, while the "token" in the
        // reply below is the new session token. The directory uses the code up even when the
        // exchange fails, so a program must then start a new sign-in.
        const auto exchanged = directory->exchange(body->token, body->state, body->codeVerifier);
        if (!exchanged)
            return sendRefusal(response, exchanged.error().status, exchanged.error().code,
                               "the sign-in code is not valid");
        sendJson(response, 200,
                 QJsonObject{{"token", QString::fromStdString(exchanged->sessionToken)},
                             {"user", QJsonObject{{"email", QString::fromStdString(exchanged->email)}}}});
    });

    server.http().Get(
        "/api/auth/get-session", [directory](const httplib::Request &request, httplib::Response &response) {
            const std::string token = bearerOf(request);
            // No bearer at all means "not signed in" and is answered with a plain JSON null; a
            // bearer that matches no live session gets 401 instead. The null is written as text
            // because sendJson takes only objects.
            if (token.empty()) {
                response.set_content("null", "application/json");
                return;
            }
            const auto user = directory->sessionUser(token);
            if (!user)
                return sendRefusal(response, 401, "UNAUTHORIZED", "the session is not valid");
            sendJson(response, 200,
                     QJsonObject{{"user", QJsonObject{{"email", QString::fromStdString(user->email)},
                                                      {"access", QString::fromStdString(user->access)}}}});
        });

    server.http().Get("/api/auth/token",
                      [directory](const httplib::Request &request, httplib::Response &response) {
                          // The bearer here is the session token; the reply holds a short-lived
                          // access token, which the program must fetch again once it has expired.
                          const auto token = directory->issueAccessToken(bearerOf(request));
                          if (!token)
                              return sendRefusal(response, 401, "UNAUTHORIZED", "the session is not valid");
                          sendJson(response, 200, QJsonObject{{"token", QString::fromStdString(*token)}});
                      });

    server.http().Post("/api/auth/sign-out",
                       [directory](const httplib::Request &request, httplib::Response &response) {
                           // signOut reports nothing back, so the reply is the same whether or not
                           // a session was there to end, and repeating the call does no harm.
                           directory->signOut(bearerOf(request));
                           sendJson(response, 200, QJsonObject{{"success", true}});
                       });
}

} // namespace

// Handlers hold their own shared pointer to the directory, but the two password handlers keep a
// plain reference to the server, which must outlive them.
void registerAccountRoutes(Server &server, std::shared_ptr<AccountDirectory> directory)
{
    registerPages(server, directory);
    registerApi(server, directory);
    // Lets the server's own bearer check accept the tokens handed out by /api/auth/token. The
    // directory also looks for the live session behind a token, so signing out ends its use before
    // it expires.
    server.addTokenVerifier(
        [directory](const std::string &token) { return directory->acceptsAccessToken(token); });
}
