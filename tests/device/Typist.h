#pragma once

#include <condition_variable>
#include <istream>
#include <mutex>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

// A person at the device's terminal: types each line only once the device has printed what the line waits
// for (since the line before), so a test sees what the device prints between commands without sleeping.
// A wait that is not met in 20 s ends the input. The device writes on the main thread and reads on its
// reader thread; both streams may be used from any thread.
class Typist {
  public:
    struct Step {
        std::string waitFor; // "" types at once
        std::string line;
    };
    explicit Typist(std::vector<Step> steps);

    std::istream& input() { return input_; }
    std::ostream& output() { return output_; }
    std::string printed() const;

  private:
    class Keys : public std::streambuf {
      public:
        explicit Keys(Typist& typist) : typist_(typist) {}

      protected:
        int_type underflow() override;

      private:
        Typist& typist_;
        std::string current_;
    };
    class Screen : public std::streambuf {
      public:
        explicit Screen(Typist& typist) : typist_(typist) {}

      protected:
        int_type overflow(int_type character) override;
        std::streamsize xsputn(const char* text, std::streamsize count) override;

      private:
        Typist& typist_;
    };

    std::vector<Step> steps_;
    std::size_t nextStep_ = 0;
    std::size_t lookFrom_ = 0;
    mutable std::mutex mutex_;
    std::condition_variable printedMore_;
    std::string printed_;
    Keys keys_{*this};
    Screen screen_{*this};
    std::istream input_{&keys_};
    std::ostream output_{&screen_};
};
