#pragma once

#include "server/RewriteEngine.h"

#include <expected>
#include <string>

// Where the upstream model is and how to reach it.
struct UpstreamSettings
{
    std::string baseUrl;        // the API root, e.g. "http://127.0.0.1:11434/v1"; "chat/completions" is added
    std::string model;          // sent as "model"; left out when empty (a local server with one model)
    std::string apiKey;         // sent as a bearer token when not empty; never logged or shown
    double timeoutSeconds = 30; // connecting, and the longest silence while the reply streams
    double totalSeconds = 300;  // the longest a whole reply may take
};

// An engine in front of any OpenAI-compatible chat-completions endpoint (llama.cpp's server,
// Ollama, a hosted service). The reply streams: each content piece becomes one "delta", the
// usage the upstream reports and its timings go into "done", and its failures become the error
// codes the client knows.
class UpstreamEngine : public RewriteEngine
{
public:
    // Fails with a readable reason when the URL is not http(s) with a host.
    static std::expected<UpstreamEngine, std::string> create(UpstreamSettings settings);

    std::string name() const override { return "upstream"; }
    std::expected<EngineDone, EngineError> rewrite(const RewriteRequest &request,
                                                   RewriteOutput &output) const override;

    // The JSON body of the chat-completions request for `request`.
    std::string requestBody(const RewriteRequest &request) const;

private:
    explicit UpstreamEngine(UpstreamSettings settings) : settings(std::move(settings)) {}

    UpstreamSettings settings;
    std::string origin; // "https://host:port"
    std::string path;   // "/v1/chat/completions"
};
