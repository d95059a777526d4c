#include "hosts/finite_number.h"

#include <CLI/CLI.hpp>

#include <cmath>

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

}  // namespace zorvan::frontend
