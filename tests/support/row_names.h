#pragma once
// Names for the rows of a parameterised GoogleTest: each row carries a `name`, which becomes
// the last part of the test's name (`Link/PortFaults.EveryOperationFailsCleanlyAndInTime/silent`), so ctest lists readable
// names. GoogleTest accepts letters, digits and underscores only; anything else becomes '_'.
#include <cctype>
#include <string>

#include <gtest/gtest.h>

namespace ql480::test {

inline std::string testNamePart(std::string text) {
    for (char& c : text)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return text;
}

// Use as the last argument of INSTANTIATE_TEST_SUITE_P for rows with a `name` member.
struct RowName {
    template <class Row>
    std::string operator()(const ::testing::TestParamInfo<Row>& info) const {
        return testNamePart(std::string(info.param.name));
    }
};

}  // namespace ql480::test
