#pragma once

#include <string>

namespace pollwick {

// The MD5 digest of `bytes` as 32 upper-case hexadecimal digits: the form in which the report
// service expects signatures and from which the scrambling key stream is taken.
std::string Md5UpperHex(const std::string& bytes);

} // namespace pollwick
