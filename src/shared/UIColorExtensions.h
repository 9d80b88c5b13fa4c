#pragma once

#include "platform/uikit/UIColor.h"

#include <optional>
#include <string>

// The colour of hexadecimal text: characters that are neither letters nor digits are trimmed from both
// ends, the rest is read as a hexadecimal number up to the first non-hex digit (0 when nothing reads),
// and its low three bytes are red, green and blue. Never fails: unreadable text gives black.
UIColor initWithHex(const std::string& hex);

// Theme colours from the asset catalogue, looked up once.
// "settingIconBG"; "settingiconBG" names the same asset.
std::optional<UIColor> settingIconBG();
// "homeCellBG".
std::optional<UIColor> homeCell();
