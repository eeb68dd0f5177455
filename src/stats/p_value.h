// Normal test and incomplete gamma functions.
#pragma once

namespace trevasc {

double p_value(int nP, int nC, int kP, int kC);
double p_gamma(double a, double x, double lga);
double q_gamma(double a, double x, double lga);
double q_normal(double x);

}  // namespace trevasc
