#pragma once

#include "cloud/sugarsync/SugarSyncCollection.h"
#include "cloud/sugarsync/SugarSyncCollectionFile.h"

#include <memory>
#include <variant>

// One entry of a folder's contents: a folder-like collection or a file.
using SugarSyncFolderEntry =
    std::variant<std::shared_ptr<SugarSyncCollection>, std::shared_ptr<SugarSyncCollectionFile>>;
