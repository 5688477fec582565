/*
 * Defines the JSON form of TokenCategory from its four raw-text cases.
 */
#include "UsageModel/TokenCategory.hpp"

#include "UsageModel/JsonForm.hpp"

namespace brimwell {

BRIMWELL_DEFINE_RAW_ENUM_JSON(TokenCategory)

} // namespace brimwell
