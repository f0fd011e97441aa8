// serve's options: the folders it watches, its address and its token.
#pragma once

#include <set>
#include <string>
#include <string_view>

#include "cli/model/request.h"

namespace qodds {

std::string ApplyWatchDir(Request& r, std::string_view v);
std::string ApplyListen(Request& r, std::string_view v);
std::string ApplyToken(Request& r, std::string_view v);
std::string CheckServe(Request& r, const std::set<std::string>& given);

}  // namespace qodds
