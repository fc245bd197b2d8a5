#pragma once

#include <vector>

// Summaries of a benchmark's samples.
namespace SampleStats {

double median(std::vector<double> samples);
double worst(const std::vector<double> &samples);
// The ratio of each pair a[i] / b[i], for a pairing of runs made in turn.
std::vector<double> ratios(const std::vector<double> &a, const std::vector<double> &b);
// How many samples exceed `limit`.
int countAbove(const std::vector<double> &samples, double limit);

} // namespace SampleStats
