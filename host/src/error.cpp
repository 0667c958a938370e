// The host error call: throws, never returns.
#include "dorvhost/host.h"
#include "hxarray.h"

namespace dorvhost {
HostError::HostError(std::string identifier, std::string text)
    : std::runtime_error(identifier + ": " + text),
      identifier_(std::move(identifier)),
      text_(std::move(text)) {}
}  // namespace dorvhost

void hxErrMsgIdAndTxt(const char* identifier, const char* text) {
    throw dorvhost::HostError(identifier ? identifier : "", text ? text : "");
}

void hxErrMsgTxt(const char* identifier, const char* text) {
    throw dorvhost::HostError(identifier ? identifier : "", text ? text : "");
}
