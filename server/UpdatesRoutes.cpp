/*
 * Serves the files of one folder under "/updates/", reading them from disk on each request, so a
 * replaced file shows up without a restart.
 */
#include "server/UpdatesRoutes.h"

#include "server/Server.h"

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

void registerUpdatesRoutes(Server &server, const std::string &folder)
{
    const std::filesystem::path root(folder);
    // One plain name, no separators and no leading dot: nothing outside the folder can be named.
    server.http().Get(R"(/updates/([A-Za-z0-9_][A-Za-z0-9._-]*))", [root](const httplib::Request &request,
                                                                          httplib::Response &response) {
        const std::filesystem::path path = root / request.matches[1].str();
        // With an error code the check does not throw: a missing name, a directory or a failed
        // lookup all end in 404.
        std::error_code error;
        if (!std::filesystem::is_regular_file(path, error)) {
            response.status = 404;
            return;
        }
        std::ifstream file(path, std::ios::binary);
        std::ostringstream contents;
        // The whole file is held in memory before it is sent.
        contents << file.rdbuf();
        const bool feed = path.extension() == ".xml";
        response.set_content(contents.str(), feed ? "application/rss+xml" : "application/octet-stream");
    });
}
