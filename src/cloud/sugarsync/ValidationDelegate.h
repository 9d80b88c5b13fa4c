#pragma once

#include <memory>

// Told by a validating formatter that the validity of its field's text changed.
class ValidationDelegate {
  public:
    virtual ~ValidationDelegate() = default;
    virtual void revalidate(const std::shared_ptr<void>& sender) = 0;
};
