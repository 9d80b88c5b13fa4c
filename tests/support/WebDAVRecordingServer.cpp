/*
 * Drives a Python recording server through files in a private control folder. The constructor
 * writes the first script, starts the process and reads its port from its output. Every scripting
 * call rewrites answers.json from the held answers and login, and requests() parses requests.log,
 * one JSON object per line. forgetRequests() only moves a line counter, so requests() skips
 * earlier lines while the log itself is left untouched. endlessBodyBytesSent() reads a count the
 * server writes to endless-sent.
 */
#include "support/WebDAVRecordingServer.h"

#include "platform/foundation/CaseFolding.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

namespace {} // namespace

std::string WebDAVRecordedRequest::header(const std::string& name) const {
    // Lowercasing the asked name matches the keys requests() stored; use hasHeader to tell a
    // missing field from an empty one.
    const auto found = headers.find(asciiLowercased(name));
    return found == headers.end() ? "" : found->second;
}

bool WebDAVRecordedRequest::hasHeader(const std::string& name) const {
    return headers.count(asciiLowercased(name)) > 0;
}

WebDAVRecordingServer::WebDAVRecordingServer() {
    // The script file exists before the process starts, holding no answers and no login.
    writeScript();
    process_ = std::make_unique<ServerProcess>(
        std::vector<std::string>{"/usr/bin/python3", QUORVANE_WEBDAV_RECORDING_SERVER_SCRIPT,
                                 control_.path()},
        control_.file("server.log"));
    // Blocks until the server prints its port as a line of digits; stoi reads the leading digits,
    // so "54321\n" gives 54321.
    port_ = std::stoi(process_->waitForOutput(TextPattern("^([0-9]+)\n")));
}

std::string WebDAVRecordingServer::baseURL() const {
    return "http://127.0.0.1:" + std::to_string(port_);
}

void WebDAVRecordingServer::setAnswers(std::vector<WebDAVScriptedAnswer> answers) {
    // Each scripting change rewrites the whole script from answers_ and login_, so the last call
    // for each wins.
    answers_ = std::move(answers);
    writeScript();
}

void WebDAVRecordingServer::requireLogin(std::optional<WebDAVServerLogin> login) {
    login_ = std::move(login);
    writeScript();
}

void WebDAVRecordingServer::writeScript() const {
    nlohmann::json script = {{"answers", nlohmann::json::array()}};
    for (const auto& answer : answers_) {
        nlohmann::json entry = {{"method", answer.method}, {"target", answer.target},
                                {"status", answer.status}, {"headers", answer.headers},
                                {"body", answer.body},     {"delay", answer.delay}};
        // bodyFile and coding are written only when set, so the server sees them absent rather
        // than empty; the other fields are written every time.
        if (!answer.bodyFile.empty()) entry["bodyFile"] = answer.bodyFile;
        entry["holdUntilInFlight"] = answer.holdUntilInFlight;
        entry["held"] = answer.held;
        entry["delivery"] = answer.delivery;
        entry["sentBytes"] = answer.sentBytes;
        if (!answer.coding.empty()) entry["coding"] = answer.coding;
        script["answers"].push_back(entry);
    }
    if (login_) {
        const nlohmann::json login = {
            {"scheme", login_->scheme == WebDAVServerLogin::Scheme::basic ? "basic" : "digest"},
            {"user", login_->user},
            {"password", login_->password},
            {"realm", login_->realm},
            {"algorithm", login_->algorithm},
            {"qop", login_->qop},
            {"extraChallenges", login_->extraChallenges},
            {"offerUsualChallenge", login_->offerUsualChallenge}};
        script["login"] = login;
    }
    // Replaced whole, so the server never reads half a script.
    const std::string path = control_.file("answers.json");
    // The temporary stream is destroyed, and so flushed and closed, at the end of this statement,
    // before the rename below runs.
    std::ofstream(path + ".new", std::ios::trunc) << script.dump();
    std::filesystem::rename(path + ".new", path);
}

std::vector<WebDAVRecordedRequest> WebDAVRecordingServer::requests() const {
    std::vector<WebDAVRecordedRequest> records;
    std::ifstream log(control_.file("requests.log"));
    std::string line;
    // The index counts every line, unparsable ones included, so it stays aligned with the count
    // forgetRequests() took.
    for (std::size_t index = 0; std::getline(log, line); ++index) {
        if (index < forgotten_) continue;
        const auto entry = nlohmann::json::parse(line, nullptr, false);
        // A line that does not parse as JSON is skipped instead of failing the whole read.
        if (entry.is_discarded()) continue;
        WebDAVRecordedRequest record;
        record.method = entry.value("method", "");
        record.target = entry.value("target", "");
        for (const auto& [name, value] : entry["headers"].items())
            record.headers[name] = value.get<std::string>();
        // Missing fields fall back to zero or empty, so an entry without a body or status still
        // yields a record.
        record.bodyLength = entry.value("bodyLength", std::size_t{0});
        record.body = entry.value("body", "");
        record.inFlight = entry.value("inFlight", 0);
        record.status = entry.value("status", 0);
        records.push_back(std::move(record));
    }
    return records;
}

// Counts the log's current lines; requests() then skips that many, so later reads see only
// requests logged after this call.
void WebDAVRecordingServer::forgetRequests() {
    std::ifstream log(control_.file("requests.log"));
    std::string line;
    std::size_t count = 0;
    while (std::getline(log, line))
        ++count;
    forgotten_ = count;
}

// No file, or a file not starting with a number, gives nullopt; a file holding "1048576" gives
// 1048576.
std::optional<std::uint64_t> WebDAVRecordingServer::endlessBodyBytesSent() const {
    std::ifstream count(control_.file("endless-sent"));
    std::uint64_t sent = 0;
    if (!(count >> sent)) return std::nullopt;
    return sent;
}
