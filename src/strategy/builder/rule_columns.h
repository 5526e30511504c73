#pragma once
// The columns of the builder's rules table, one rule a row, in the order the table shows them.

namespace tessaro {

inline constexpr int RULE_COLUMNS = 12;
inline constexpr int RULE_COL_TYPE = 0;
inline constexpr int RULE_COL_GROUP = 1;
inline constexpr int RULE_COL_LOGIC = 2;
inline constexpr int RULE_COL_TF = 3;
inline constexpr int RULE_COL_INFO1 = 4;
inline constexpr int RULE_COL_PER1 = 5;
inline constexpr int RULE_COL_CONDITION = 6;
inline constexpr int RULE_COL_INFO2 = 7;
inline constexpr int RULE_COL_PER2 = 8;
inline constexpr int RULE_COL_ACTION = 9;
inline constexpr int RULE_COL_NOTE = 10;
inline constexpr int RULE_COL_PREVIEW = 11;

}  // namespace tessaro
