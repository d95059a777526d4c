#include "hosts/finite_number.h"

#include <CLI/CLI.hpp>

#include <cmath>
#include <cstdio>
#include <string>

namespace zorvan::frontend {

CLI::Validator FiniteNumber() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        double value = 0;
        if (!CLI::detail::lexical_cast(text, value) || !std::isfinite(value)) {
          return "'" + text + "' is not a finite number";
        }
        return {};
      },
      "");
}

CLI::Validator NumberRange(double lowest, double highest) {
  char bounds[64];
  std::snprintf(bounds, sizeof bounds, "%g to %g", lowest, highest);
  const std::string range = bounds;
  return CLI::Validator(
      [lowest, highest, range](std::string& text) -> std::string {
        double value = 0;
        if (!CLI::detail::lexical_cast(text, value)) return "'" + text + "' is not a number";
        if (!(value >= lowest && value <= highest)) return "'" + text + "' is not in range " + range;
        return {};
      },
      "in " + range);
}

}  // namespace zorvan::frontend
