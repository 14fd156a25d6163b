// Where the Help menu points: the manual shipped with the program, the project's home page and its support
// address (both set in the top CMakeLists.txt). Kept in one place so the commands hold no addresses.
#pragma once

inline constexpr const char *kHomePageUrl = FOLIOQUELL_HOMEPAGE;
inline constexpr const char *kSupportEmail = FOLIOQUELL_SUPPORT_EMAIL;
// The manual's first page: its contents and the overview of the main window.
inline constexpr const char *kManualIndex = "index.html";
