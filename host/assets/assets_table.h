// What the generated table defines; only the lookup reads it.
#pragma once

#include <cstddef>

#include "assets.h"

namespace tramelot::assets::detail {

extern const Entry kServed[];
extern const std::size_t kServedCount;
extern const Entry kEmbedded[];
extern const std::size_t kEmbeddedCount;

}  // namespace tramelot::assets::detail
