// Where the Help menu points: the manual shipped with the program, the home page and the support address.
// Kept in one place so they can be changed without touching the commands.
#pragma once

inline constexpr const char *kHomePageUrl = FOLIOQUELL_HOMEPAGE; // the project's, from CMake
inline constexpr const char *kSupportEmail = "support@marlquent.com";
// The HTML manual: a "help" folder beside the program or in a data folder of the program.
inline constexpr const char *kManualFolder = "help";
inline constexpr const char *kManualIndex = "index.html";
inline constexpr const char *kManualOverview = "overview.html";
