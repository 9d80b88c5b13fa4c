#pragma once

#include "cloud/sugarsync/SugarSyncClient.h"
#include "support/DataFolderTest.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/TemporaryFolder.h"
#include "support/cloud/SugarSyncFakeService.h"

#include <functional>
#include <memory>
#include <optional>
#include <tuple>
#include <vector>

// How often a completion block was called, whether always on the main thread, and what it got last.
class CallRecord {
  public:
    virtual ~CallRecord() = default;
    int calls = 0;
    bool allOnMainThread = true;
};

template <class... Values> class Received : public CallRecord {
  public:
    std::tuple<Values...> values;
    template <std::size_t index> const auto& get() const { return std::get<index>(values); }
    // The error, which every block receives last.
    const auto& error() const { return std::get<sizeof...(Values) - 1>(values); }
};

using ErrorOutcome = Received<std::optional<SugarSyncError>>;
using LoginOutcome = Received<int, std::optional<SugarSyncError>>;
using URLOutcome = Received<std::optional<URL>, std::optional<SugarSyncError>>;
using DataOutcome = Received<std::optional<Data>, std::optional<SugarSyncError>>;
using UserOutcome = Received<std::shared_ptr<SugarSyncUser>, std::optional<SugarSyncError>>;
using EntriesOutcome = Received<std::vector<SugarSyncFolderEntry>, std::optional<SugarSyncError>>;

// A client of the fake SugarSync service in a fresh data folder, on a wall clock the test sets.
// At the end every block the test handed out must have been called exactly once, on the main thread.
class SugarSyncClientTest : public DataFolderTest {
  protected:
    static constexpr const char* applicationId = "/sc/6194057/826_917460813";
    static constexpr const char* accessKeyId = "Nhb5TqLw0XeVf2RgYs8KpUd4JmC";
    static constexpr const char* privateAccessKey = "Rq7Lp2WxYb9TdKv4HsNe6GuJc3FmBa8QzXo1VtEiUwS";
    static constexpr const char* userAgent = "Jakarta Commons-HttpClient/3.1";

    SugarSyncClientTest();
    void SetUp() override;
    void TearDown() override;

    // A new client of the service, on the test's clock.
    std::shared_ptr<SugarSyncClient> makeClient();

    template <class... Values> std::shared_ptr<Received<Values...>> expect() {
        auto record = std::make_shared<Received<Values...>>();
        records_.push_back(record);
        return record;
    }
    // The block that fills the record.
    template <class... Values>
    static std::function<void(Values...)> into(std::shared_ptr<Received<Values...>> record) {
        return [record](Values... values) {
            ++record->calls;
            record->allOnMainThread = record->allOnMainThread && isMainThread();
            record->values = std::make_tuple(std::move(values)...);
        };
    }
    // Runs the main run loop until the block was called (bounded); the test fails when it was not.
    void wait(const std::shared_ptr<CallRecord>& record);

    // Signs the client in with the service's account and waits; the test fails when that fails.
    void signIn();
    // Signs in and fetches the user (so an access token is held).
    std::shared_ptr<SugarSyncUser> authorize();
    URL url(const std::string& text) const { return URL::URLWithString(text); }
    std::vector<RecordedRequest> requests() { return service.server().requests(); }

    Date now;
    TemporaryFolder serviceData;
    SugarSyncFakeService service;
    std::unique_ptr<ScopedEnvironmentVariable> serviceAddress;
    std::shared_ptr<SugarSyncClient> client;

  private:
    static bool isMainThread();
    std::vector<std::shared_ptr<CallRecord>> records_;
};
