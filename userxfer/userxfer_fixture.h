// Test helpers of the user converter's tests: a sample VBBS user and the
// records it becomes, written by hand from the record tables.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "vbbsdata/vbbsdata.h"

namespace userxfer {

namespace userxferfixture {

// Runs f with the screen (standard output) captured; returns what it printed.
std::string CaptureScreen(const std::function<void()>& f);

// Returns a VBBS user with every converted field set: John Smith of
// springfield, IL, Extra3 holding "12/31/95".
VBBSUserRecord SampleVBBSUser();

// Returns the 400 bytes of the USERS record of SampleVBBSUser as user
// userNumber (1 to 255) with the given expiration date and expired level.
std::string SampleUsersRecord(int userNumber, const std::string& expirationDate = "000000",
                              int expiredSecurityLevel = 20);

// Returns the USERS.INF record of SampleVBBSUser for a conference area of
// confAreaSize bytes.
std::string SampleInfRecord(std::size_t confAreaSize);

// Returns n spaces.
std::string Spaces(std::size_t n);

// Returns n zero bytes.
std::string Zeros(std::size_t n);

}  // namespace userxferfixture

}  // namespace userxfer
