#pragma once

#include <string>

class Server;

// "GET /updates/<name>": the files of one folder (an update feed and its release archives), so a
// release made by scripts/package.sh can be tried end to end. Only plain file names directly in
// the folder are served; anything else is 404.
void registerUpdatesRoutes(Server &server, const std::string &folder);
