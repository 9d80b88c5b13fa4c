#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

class LocalHTTPServer;

// How a hosted road's upload ends, run against every hosted road as one table: the same cases, each road
// a column (a parameterized test over uploadEndingTable()). Whatever the ending, the file at the name on
// the service is the whole upload or exactly what was there before, and nothing half made is left as a
// file: the services commit an upload only once its last byte has arrived.
enum class UploadEnding {
    Whole,        // every byte sent and answered
    Quit,         // the device is asked to end (quit, SIGTERM, SIGHUP: one request) while the body arrives
    Reset,        // the service resets the connection partway through the body
    ErrorMidBody, // the service answers an error partway through the body, reading no more of it
};

struct UploadEndingCase {
    UploadEnding ending;
    bool copyThere;   // a whole older file is at the name before the upload
    std::string name; // e.g. "Quit_OverACopy"; a valid test name
};

const std::vector<UploadEndingCase>& uploadEndingTable();

struct UploadEndingCaseName {
    std::string operator()(const testing::TestParamInfo<UploadEndingCase>& info) const {
        return info.param.name;
    }
};
void PrintTo(const UploadEndingCase& endingCase, std::ostream* out);

// The upload: a recording of this name and the case's bytes (for Quit longer than the connection's buffers
// hold, so a body held by the server is still being sent; else a few times the bytes after which the
// service breaks a body off), and the whole older copy at the name.
inline constexpr const char* uploadedName = "Long.mp3";
const std::string& uploadedBytes(const UploadEndingCase& endingCase);
inline constexpr const char* olderCopy = "older whole copy";

// What a whole upload does to a whole older copy at its name, as the road's service and the road's way of
// uploading have it.
enum class OverACopy {
    replaces,     // the new file takes the name's place
    isRefused,    // the service refuses a second file of that name: the copy stays
    goesBesideIt, // the service holds two files of one name: the copy stays, the new one beside it
};

// The files of the upload's folder on the service: name → bytes, one entry per file.
using ServiceFiles = std::multimap<std::string, std::string>;

// The rule of a cell: the folder holds the files it held before with the whole upload as overACopy says
// (Whole), or exactly the files it held before (every other ending).
void expectFilesAfter(const UploadEndingCase& endingCase, const ServiceFiles& before,
                      const ServiceFiles& after, OverACopy overACopy);

// The service's answer to a body it stops reading (ErrorMidBody).
struct MidBodyAnswer {
    int status;
    std::string body;
    std::string contentType = "application/json";
};

// Sets the server to end bodies of the requests of that method whose path begins with pathPrefix as the
// case says, once the first bytes have arrived (Quit holds the body there until the device has ended).
void armUploadEnding(LocalHTTPServer& server, const UploadEndingCase& endingCase, const std::string& method,
                     const std::string& pathPrefix, const MidBodyAnswer& errorAnswer);

// How a column waits: runs the main loop as its fixture does until the predicate holds (bounded); whether it
// came to hold.
using MainLoopWait = std::function<bool(const std::function<bool()>& predicate)>;

// For Quit, once the upload is started: waits until the body is held, asks the device to end and waits for
// the ending's work within its bound, which must hold (the device has ended there); then, still asked to
// end, until the road has given up (roadEnded); then lets the server read on and waits until it has
// answered the held request. Other endings: waits until the road has ended. False (with a failure) when a
// wait ran out.
bool endUpload(LocalHTTPServer& server, const UploadEndingCase& endingCase,
               const std::function<bool()>& roadEnded, const MainLoopWait& until);
