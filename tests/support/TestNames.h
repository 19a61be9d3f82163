#pragma once

// Helpers for naming the cases of parameterised tests. GoogleTest takes a case's name only from
// [A-Za-z0-9_], so numbers and short texts are spelt out: "12.5 m" becomes "12p5_m" and -3
// becomes "minus3". Without a name the test log shows a bare index, and without a PrintTo a dump
// of the parameter's bytes.

#include <sstream>
#include <string>
#include <string_view>

namespace testnames
{
// Letters and digits stay; '.' reads "p", '-' "minus" and '+' "plus"; any other run of characters
// becomes one '_', none at either end. Nothing left reads "empty".
inline std::string identifier (std::string_view text)
{
    std::string name;
    bool gap = false;
    const auto put = [&] (std::string_view part)
    {
        if (gap && !name.empty())
            name += '_';
        gap = false;
        name += part;
    };
    for (const char c : text)
    {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
            put (std::string_view (&c, 1));
        else if (c == '.')
            put ("p");
        else if (c == '-')
            put ("minus");
        else if (c == '+')
            put ("plus");
        else
            gap = true;
    }
    return name.empty() ? "empty" : name;
}

// A number as the test log prints it (six significant figures), spelt as an identifier.
inline std::string number (double value)
{
    std::ostringstream text;
    text << value;
    return identifier (text.str());
}
} // namespace testnames
