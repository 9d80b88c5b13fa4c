#pragma once

#include "platform/uikit/UINib.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

// The cells a table or collection view can make, by reuse identifier, and the ones it has given back
// for reuse. Cell is UITableViewCell or UICollectionViewCell.
template <class Cell> class CellReusePool {
  public:
    void registerNib(std::shared_ptr<UINib> nib, const std::string& reuseIdentifier) {
        makers_[reuseIdentifier] = [nib]() { return nib ? nib->firstViewOfClass<Cell>(nullptr) : nullptr; };
    }

    void registerClass(std::function<std::shared_ptr<Cell>()> make, const std::string& reuseIdentifier) {
        makers_[reuseIdentifier] = std::move(make);
    }

    // A given-back cell, prepared for reuse, else a new one; none when nothing is registered under the
    // identifier.
    std::shared_ptr<Cell> dequeue(const std::string& reuseIdentifier) {
        auto& spare = spare_[reuseIdentifier];
        if (!spare.empty()) {
            auto cell = spare.back();
            spare.pop_back();
            cell->prepareForReuse();
            return cell;
        }
        auto maker = makers_.find(reuseIdentifier);
        if (maker == makers_.end()) return nullptr;
        auto cell = maker->second();
        if (cell) cell->setReuseIdentifier(reuseIdentifier);
        return cell;
    }

    // Cells made without an identifier are not reused.
    void giveBack(std::shared_ptr<Cell> cell) {
        if (!cell->reuseIdentifier().empty()) spare_[cell->reuseIdentifier()].push_back(std::move(cell));
    }

  private:
    std::map<std::string, std::function<std::shared_ptr<Cell>()>> makers_;
    std::map<std::string, std::vector<std::shared_ptr<Cell>>> spare_;
};
