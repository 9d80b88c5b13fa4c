#pragma once

#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIView.h"

#include <memory>
#include <string>

enum class UITableViewCellStyle { defaultStyle, value1, value2, subtitle };
enum class UITableViewCellSelectionStyle { none, blue, gray, defaultStyle };
enum class UITableViewCellAccessoryType { none, disclosureIndicator, detailDisclosureButton, checkmark, detailButton };
enum class UITableViewCellEditingStyle { none, deleteStyle, insert };

// A row of a table. The content view, the labels and the image view are made on first use and live in
// the content view; detailTextLabel() exists only for the styles with a second text.
class UITableViewCell : public UIView {
  public:
    explicit UITableViewCell(UITableViewCellStyle style = UITableViewCellStyle::defaultStyle,
                             std::string reuseIdentifier = "");

    UITableViewCellStyle style() const { return style_; }
    const std::string& reuseIdentifier() const { return reuseIdentifier_; }
    void setReuseIdentifier(std::string identifier) { reuseIdentifier_ = std::move(identifier); }

    std::shared_ptr<UIView> contentView();
    std::shared_ptr<UILabel> textLabel();
    std::shared_ptr<UILabel> detailTextLabel();
    std::shared_ptr<UIImageView> imageView();
    // Without making them.
    std::shared_ptr<UILabel> textLabelIfMade() const { return textLabel_; }
    std::shared_ptr<UILabel> detailTextLabelIfMade() const { return detailTextLabel_; }

    std::shared_ptr<UIView> accessoryView;
    UITableViewCellAccessoryType accessoryType = UITableViewCellAccessoryType::none;
    UITableViewCellSelectionStyle selectionStyle = UITableViewCellSelectionStyle::defaultStyle;
    std::shared_ptr<UIView> backgroundView;
    std::shared_ptr<UIView> selectedBackgroundView;

    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected, bool animated);
    bool isEditing() const { return editing_; }
    virtual void setEditing(bool editing, bool animated);
    // Before a dequeued cell is handed out again.
    virtual void prepareForReuse() {}

  private:
    UITableViewCellStyle style_;
    std::string reuseIdentifier_;
    std::shared_ptr<UIView> contentView_;
    std::shared_ptr<UILabel> textLabel_;
    std::shared_ptr<UILabel> detailTextLabel_;
    std::shared_ptr<UIImageView> imageView_;
    bool selected_ = false;
    bool editing_ = false;
};
