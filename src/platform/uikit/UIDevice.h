#pragma once

#include <string>

enum class UIUserInterfaceIdiom { phone, pad };

// The device the application runs on. The terminal device is a phone unless told otherwise.
class UIDevice {
  public:
    static UIDevice& currentDevice();
    UIUserInterfaceIdiom userInterfaceIdiom() const { return idiom_; }
    void setUserInterfaceIdiom(UIUserInterfaceIdiom idiom) { idiom_ = idiom; }
    bool isPad() const { return idiom_ == UIUserInterfaceIdiom::pad; }
    // The operating system's version text (the kernel release here, such as "6.1.0").
    std::string systemVersion() const;

  private:
    UIUserInterfaceIdiom idiom_ = UIUserInterfaceIdiom::phone;
};
