#pragma once

namespace CLI {
class Validator;
}

namespace zorvan::frontend {

// Refuses a value that is not a finite number (nan, inf, -inf): range checks let NaN through,
// since every comparison with it is false. Goes before the option's range check:
//   app.add_option("--speed", speed)->check(FiniteNumber())->check(CLI::Range(0.01, 1000.0));
CLI::Validator FiniteNumber();

}  // namespace zorvan::frontend
