#include "support/FTPTestServer.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr int startTimeoutMilliseconds = 15000;

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << bytes;
    if (!file) {
        std::fprintf(stderr, "FTPTestServer: cannot write %s\n", path.c_str());
        std::abort();
    }
}

std::string hexOf(const std::string& text) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char byte : text) {
        hex.push_back(digits[byte >> 4]);
        hex.push_back(digits[byte & 0x0F]);
    }
    return hex;
}

std::string unescaped(const std::string& text) {
    std::string plain;
    for (std::size_t index = 0; index < text.size(); ++index) {
        if (text[index] != '\\' || index + 1 == text.size()) {
            plain.push_back(text[index]);
            continue;
        }
        const char code = text[++index];
        if (code == 'x' && index + 2 < text.size()) {
            // A byte of a name that is not UTF-8.
            plain.push_back(static_cast<char>(std::stoi(text.substr(index + 1, 2), nullptr, 16)));
            index += 2;
            continue;
        }
        plain.push_back(code == 't' ? '\t' : code == 'r' ? '\r' : code == 'n' ? '\n' : code);
    }
    return plain;
}

} // namespace

const FTPTestUser FTPTestServer::writer{"writer", "writer-secret"};
const FTPTestUser FTPTestServer::reader{"reader", "reader-secret"};
const FTPTestUser FTPTestServer::oddPassword{"odd", "p@ss:w/rd@1"};
const FTPTestUser FTPTestServer::storer{"storer", "storer-secret"};

FTPTestServer::FTPTestServer(AnonymousAccess anonymous) {
    const std::string listings = control_.file("listings");
    std::filesystem::create_directory(listings);
    const std::string answers = control_.file("answers");
    std::filesystem::create_directory(answers);
    nlohmann::json users = nlohmann::json::array();
    users.push_back({{"name", writer.name}, {"password", writer.password}, {"permissions", "elradfmwMT"}});
    users.push_back({{"name", reader.name}, {"password", reader.password}, {"permissions", "elr"}});
    users.push_back({{"name", storer.name}, {"password", storer.password}, {"permissions", "elrw"}});
    users.push_back(
        {{"name", oddPassword.name}, {"password", oddPassword.password}, {"permissions", "elradfmwMT"}});
    const nlohmann::json config = {
        {"root", root()},
        {"log", control_.file("server.log")},
        {"listings", listings},
        {"answers", answers},
        {"users", users},
        {"anonymousPermissions", anonymous == AnonymousAccess::full ? "elradfmwMT" : "elr"},
    };
    writeFile(control_.file("config.json"), config.dump());

    int output[2];
    if (::pipe(output) != 0) std::abort();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, output[0]);
    posix_spawn_file_actions_addclose(&actions, output[1]);
    const std::string script = QUORVANE_FTP_TEST_SERVER_SCRIPT;
    const std::string configPath = control_.file("config.json");
    char* arguments[] = {const_cast<char*>("/usr/bin/python3"), const_cast<char*>(script.c_str()),
                         const_cast<char*>(configPath.c_str()), nullptr};
    const int spawned = posix_spawn(&process_, arguments[0], &actions, nullptr, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(output[1]);
    if (spawned != 0) {
        std::fprintf(stderr, "FTPTestServer: cannot start python3 (%d)\n", spawned);
        std::abort();
    }

    // The first line the server prints is its port.
    std::string line;
    pollfd waiting{output[0], POLLIN, 0};
    while (line.find('\n') == std::string::npos && ::poll(&waiting, 1, startTimeoutMilliseconds) > 0) {
        char bytes[64];
        const ssize_t count = ::read(output[0], bytes, sizeof bytes);
        if (count <= 0) break;
        line.append(bytes, static_cast<std::size_t>(count));
    }
    ::close(output[0]);
    port_ = std::atoi(line.c_str());
    if (port_ <= 0) {
        std::fprintf(stderr, "FTPTestServer: the server did not start (see %s)\n",
                     control_.file("server.log").c_str());
        std::abort();
    }
}

FTPTestServer::~FTPTestServer() {
    stop();
}

void FTPTestServer::stop() {
    if (process_ <= 0) return;
    ::kill(process_, SIGTERM);
    int status = 0;
    while (::waitpid(process_, &status, 0) < 0 && errno == EINTR) {
    }
    process_ = -1;
}

std::string FTPTestServer::location() const {
    return "127.0.0.1:" + std::to_string(port_);
}

std::string FTPTestServer::url(const std::string& path) const {
    return "ftp://" + location() + path;
}

std::vector<FTPRequestRecord> FTPTestServer::allRequests() const {
    std::vector<FTPRequestRecord> records;
    std::ifstream log(control_.file("server.log"));
    std::string line;
    while (std::getline(log, line)) {
        if (line.rfind("REQUEST\t", 0) != 0) continue;
        std::vector<std::string> fields;
        std::istringstream columns(line.substr(8));
        std::string field;
        while (std::getline(columns, field, '\t'))
            fields.push_back(field);
        fields.resize(4);
        records.push_back({unescaped(fields[0]), fields[1], unescaped(fields[2]), fields[3]});
    }
    return records;
}

bool FTPTestServer::heardUnanswered(const std::string& command) const {
    std::ifstream log(control_.file("server.log"));
    std::string line;
    while (std::getline(log, line))
        if (line == "SILENT\t" + command) return true;
    return false;
}

std::vector<FTPRequestRecord> FTPTestServer::requests() const {
    auto records = allRequests();
    records.erase(records.begin(),
                  records.begin() + static_cast<std::ptrdiff_t>(std::min(forgotten_, records.size())));
    return records;
}

void FTPTestServer::forgetRequests() {
    forgotten_ = allRequests().size();
}

void FTPTestServer::setListing(const std::string& folder, const std::string& bytes, std::size_t pieceSize) {
    std::filesystem::create_directories(root() + folder);
    const std::string fixed = control_.file("listings/" + hexOf(folder));
    writeFile(fixed, bytes);
    if (pieceSize > 0) {
        writeFile(fixed + ".piece", std::to_string(pieceSize));
    } else {
        std::filesystem::remove(fixed + ".piece");
    }
}

void FTPTestServer::forgetListing(const std::string& folder) {
    const std::string fixed = control_.file("listings/" + hexOf(folder));
    std::filesystem::remove(fixed);
    std::filesystem::remove(fixed + ".piece");
}

void FTPTestServer::answerWith(const std::string& command, const std::string& reply) {
    writeFile(control_.file("answers/" + command), "reply " + reply);
}

void FTPTestServer::neverAnswer(const std::string& command) {
    writeFile(control_.file("answers/" + command), "silent");
}

void FTPTestServer::holdAnswer(const std::string& command) {
    writeFile(control_.file("answers/" + command), "held");
}

void FTPTestServer::cutDataMidway(const std::string& command) {
    writeFile(control_.file("answers/" + command), "cut");
}

void FTPTestServer::resetStoreMidway() {
    writeFile(control_.file("answers/STOR"), "reset");
}

void FTPTestServer::receiveStoresAt(std::size_t bytesPerSecond) {
    writeFile(control_.file("answers/STOR"), "slow " + std::to_string(bytesPerSecond));
}

void FTPTestServer::refuseRenamesOntoTakenNames() {
    writeFile(control_.file("answers/RNTO"), "refuse-taken");
}

void FTPTestServer::refuseRenamesOntoTakenNamesThenBreakDown() {
    writeFile(control_.file("answers/RNTO"), "refuse-taken-then-outage");
}

void FTPTestServer::listWithoutEnd() {
    writeFile(control_.file("answers/LIST"), "endless");
}

void FTPTestServer::answerNormally(const std::string& command) {
    std::filesystem::remove(control_.file("answers/" + command));
}
