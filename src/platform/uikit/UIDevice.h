#pragma once

enum class UIUserInterfaceIdiom { phone, pad };

// The device the application runs on. The terminal device is a phone unless told otherwise.
class UIDevice {
  public:
    static UIDevice& currentDevice();
    UIUserInterfaceIdiom userInterfaceIdiom() const { return idiom_; }
    void setUserInterfaceIdiom(UIUserInterfaceIdiom idiom) { idiom_ = idiom; }

  private:
    UIUserInterfaceIdiom idiom_ = UIUserInterfaceIdiom::phone;
};
