/*
 * Small calculations over lists of samples, where an empty list gives NaN for the median and the
 * worst value.
 */
#include "sample_stats.h"

#include <algorithm>
#include <cmath>

// Works on its own copy, so sorting leaves the caller's order alone. {4, 1, 3, 2} gives (2 + 3) /
// 2 = 2.5.
double SampleStats::median(std::vector<double> samples)
{
    if (samples.empty())
        return std::nan("");
    std::sort(samples.begin(), samples.end());
    const size_t middle = samples.size() / 2;
    return samples.size() % 2 ? samples[middle] : (samples[middle - 1] + samples[middle]) / 2;
}

double SampleStats::worst(const std::vector<double> &samples)
{
    return samples.empty() ? std::nan("") : *std::max_element(samples.begin(), samples.end());
}

std::vector<double> SampleStats::ratios(const std::vector<double> &a, const std::vector<double> &b)
{
    std::vector<double> pairs;
    // Samples without a partner at the end of the longer list are left out.
    for (size_t index = 0; index < std::min(a.size(), b.size()); ++index)
        pairs.push_back(a[index] / b[index]);
    return pairs;
}

int SampleStats::countAbove(const std::vector<double> &samples, double limit)
{
    // A sample equal to the limit does not count.
    return int(
        std::count_if(samples.begin(), samples.end(), [limit](double sample) { return sample > limit; }));
}
