#pragma once

#include <string>
#include <string_view>

// What the client sent, made safe for one line of the server's log: every byte outside
// printable ASCII (line breaks, escape sequences, C1 controls in UTF-8) and the backslash are
// written as \xNN, so no request can forge a log line or reach the terminal. Long texts are cut.
std::string logText(std::string_view text, std::size_t maxLength = 512);
