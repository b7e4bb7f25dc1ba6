#pragma once

#include "server/account/AccountDirectory.h"

#include <memory>

class Server;

// The account endpoints and browser pages: "login" (a sign-in form that ends in the redirect
// to tovrik://auth/callback with the sign-in's state and a one-time code), "account",
// "POST api/auth/electron/token", "api/auth/get-session", "api/auth/token" and
// "POST api/auth/sign-out". The access tokens issued here are accepted by the server's own
// bearer check of the text-model and metrics endpoints.
void registerAccountRoutes(Server &server, std::shared_ptr<AccountDirectory> directory);
