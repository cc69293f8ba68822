// STAND-IN(phone-platform): the spreadsheet-service client's sign-in window and its keychain.
// The window is a sheet on a window of the application, answered by the scenario's
// "answer signin grant TOKEN", "answer signin deny" or "answer signin error TEXT"; a scenario's
// "set keychain.ITEM TOKEN" is a sign-in stored under that item name before the run.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "externals/sdk/platform/objects.h"

struct ZPSignInResult {
    // The token of a granted sign-in; empty with `error` otherwise.
    std::string token;
    std::string error;
};

class ZP_EXPORT ZPSignIn {
public:
    // The sign-in stored under the item name (the scenario's, or one granted in this run).
    [[nodiscard]] static bool Stored(const std::string& keychain_item, std::string& r_token);
    // Shows the window as a sheet on the window of that number; `finish` runs once, on the main
    // run loop. A granted sign-in is stored under the item name.
    static void PresentAsSheet(int64_t window_number, const std::string& scope,
                               const std::string& client_id, const std::string& keychain_item,
                               std::function<void(const ZPSignInResult&)> finish);
};
