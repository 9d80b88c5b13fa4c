#include "platform/net/GivenUpRemoval.h"

#include "platform/foundation/Console.h"
#include "platform/net/HTTPAnswerRule.h"
#include "platform/net/HTTPTransferObserver.h"

namespace {

// Holds the ending back until the removal has ended, and says how it ended.
class RemovalObserver final : public HTTPTransferObserver {
  public:
    RemovalObserver(std::string road, std::string name, std::vector<int> confirming,
                    std::function<void()> whenItStays, std::shared_ptr<EndingWork::Hold> hold)
        : road_(std::move(road)), name_(std::move(name)), confirming_(std::move(confirming)),
          whenItStays_(std::move(whenItStays)), hold_(std::move(hold)) {}
    void transferDidFinish(HTTPTransferResult result) override {
        const bool removed =
            !result.error &&
            !(confirming_.empty() ? failureOfAnswer(result.response)
                                  : failureOfConfirmingAnswer(result.response, confirming_, std::nullopt));
        if (removed) {
            consoleLog(road_ + ": removed " + name_ + ", which the given-up upload made");
        } else if (whenItStays_) {
            whenItStays_();
        } else {
            consoleLog(road_ + ": the given-up file " + name_ + " stays on the server");
        }
        hold_.reset();
    }

  private:
    std::string road_;
    std::string name_;
    std::vector<int> confirming_;
    std::function<void()> whenItStays_;
    std::shared_ptr<EndingWork::Hold> hold_;
};

} // namespace

GivenUpRemoval::GivenUpRemoval(URLRequest removal, HTTPTransferOptions options, std::string road,
                               std::string name, std::vector<int> confirming,
                               std::function<void()> whenItStays)
    : removal_(std::move(removal)), options_(std::move(options)), road_(std::move(road)),
      name_(std::move(name)), confirming_(std::move(confirming)), whenItStays_(std::move(whenItStays)),
      hold_(std::make_shared<EndingWork::Hold>()) {
    options_.bodyDelivery = ResponseBodyDelivery::toObserver;
    options_.tidiesWhileEnding = true;
}

void GivenUpRemoval::setHeaderValue(const std::string& value, const std::string& field) {
    removal_.setValue(value, field);
}

bool GivenUpRemoval::claim() {
    return !claimed_.exchange(true);
}

void GivenUpRemoval::uploadGivenUp() {
    if (!claim()) return;
    HTTPTransferEngine::shared().start(
        removal_, HTTPBody(), options_,
        std::make_shared<RemovalObserver>(road_, name_, confirming_, whenItStays_, std::move(hold_)));
}
