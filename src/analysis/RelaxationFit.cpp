#include "RelaxationFit.h"

#include "results/MeasurementGaps.h"

#include <gsl/gsl_cdf.h>
#include <gsl/gsl_errno.h>
#include <gsl/gsl_matrix.h>
#include <gsl/gsl_multifit_nlinear.h>
#include <gsl/gsl_vector.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <numbers>

namespace {

constexpr double TwoPi = 2.0 * std::numbers::pi;
constexpr double MillivoltsPerVolt = 1000.0;
constexpr double HundredYearsDays = 36525.0;
// The τ grid of the profile: four steps to a factor e, from a few measurement periods
// (at least a minute) to LongestTimeConstantDays; finer around the fit's own τ below.
constexpr double ThetaStep = 0.25;
constexpr double StartThetaStep = 0.5; // the first search, before the weights
constexpr double ShortestTimeConstantDays = 1.0 / 1440.0; // a minute
constexpr double ShortestTimeConstantPeriods = 3.0;
constexpr int MaximumReweightings = 5;
constexpr double WeightTolerance = 1e-2;
// Block means are trusted down to this many blocks for the residuals' correlation.
constexpr int MinimumBlocks = 32;
// The robust scale is taken from at most this many residuals, evenly spread.
constexpr std::size_t ScaleSample = 16384;
// MAD to a normal standard deviation.
constexpr double MadToSigma = 1.482602218505602;
constexpr double Level95 = 0.95;
constexpr double Level999 = 0.999;
// A relaxation counts as determined with ln τ known to this standard error (τ within
// a factor of e either way) and an amplitude this many standard errors from none.
constexpr double MaximumThetaError = 1.0;
constexpr double MinimumAmplitudeErrors = 2.0;
// Around the fit's τ the profile is sampled this many standard errors of ln τ either
// side, in this many steps each way.
constexpr double LocalProfileReach = 6.0;
constexpr int LocalProfileSteps = 12;

enum Column { Level, Rate, Relax, Sine, Cosine, ColumnCount };

struct Design {
    bool relaxation = false;
    bool daily = false;
    int parameters() const { return 2 + (relaxation ? 2 : 0) + (daily ? 2 : 0); } // τ counts
};

struct Bin {
    double s = 0.0; // weighted mean days since t₀
    double y = 0.0; // weighted mean mV
    double w = 0.0; // total weight
    double sVariance = 0.0; // of s within the bin: the relaxation's mean over it to second order
    double sine = 0.0;
    double cosine = 0.0;
};

double relaxValue(double s, double sVariance, double tau)
{
    return std::exp(-s / tau) * (1.0 + sVariance / (2.0 * tau * tau));
}

// The linear part's weighted least squares for one τ (or none).
struct LinearFit {
    bool ok = false;
    double tau = 0.0;
    std::array<double, ColumnCount> beta{};
    // How each coefficient moves when k is held δ away from its estimate (the
    // profile's other parameters follow k): β + δ·shift.
    std::array<double, ColumnCount> shift{};
    double rateVariance = 0.0; // unscaled: (XᵀWX)⁻¹ of k
    double rss = 0.0;
};

// The bins with what every τ shares: the weighted means of the fixed columns (−s,
// the daily sine and cosine) and of y, and their centred cross-products. A τ then
// costs one exponential and a few products a bin.
class BinSet {
public:
    void assign(std::vector<Bin> bins)
    {
        m_bins = std::move(bins);
        m_total = 0.0;
        m_mean = {};
        m_yMean = 0.0;
        for (const Bin &b : m_bins) {
            m_total += b.w;
            m_yMean += b.w * b.y;
            for (int j = 0; j < FixedCount; ++j)
                m_mean[std::size_t(j)] += b.w * fixed(b, j);
        }
        if (m_total > 0.0) {
            m_yMean /= m_total;
            for (double &value : m_mean)
                value /= m_total;
        }
        m_cross = {};
        m_crossY = {};
        m_yy = 0.0;
        for (const Bin &b : m_bins) {
            const double dy = b.y - m_yMean;
            m_yy += b.w * dy * dy;
            for (int j = 0; j < FixedCount; ++j) {
                const double dj = fixed(b, j) - m_mean[std::size_t(j)];
                m_crossY[std::size_t(j)] += b.w * dj * dy;
                for (int l = 0; l <= j; ++l)
                    m_cross[std::size_t(j)][std::size_t(l)] += b.w * dj * (fixed(b, l) - m_mean[std::size_t(l)]);
            }
        }
    }

    const std::vector<Bin> &bins() const { return m_bins; }
    std::size_t size() const { return m_bins.size(); }

    // The fixed columns by index: −s, sine, cosine.
    static constexpr int FixedCount = 3;
    static double fixed(const Bin &b, int j) { return j == 0 ? -b.s : j == 1 ? b.sine : b.cosine; }

    double total() const { return m_total; }
    double yMean() const { return m_yMean; }
    double mean(int j) const { return m_mean[std::size_t(j)]; }
    double cross(int j, int l) const
    {
        return j >= l ? m_cross[std::size_t(j)][std::size_t(l)] : m_cross[std::size_t(l)][std::size_t(j)];
    }
    double crossY(int j) const { return m_crossY[std::size_t(j)]; }
    double yy() const { return m_yy; }

private:
    std::vector<Bin> m_bins;
    double m_total = 0.0;
    std::array<double, FixedCount> m_mean{};
    double m_yMean = 0.0;
    std::array<std::array<double, FixedCount>, FixedCount> m_cross{};
    std::array<double, FixedCount> m_crossY{};
    double m_yy = 0.0;
};

// The linear part's weighted least squares for one τ (or none), centred on the
// weighted means; the system (at most 4 × 4) in extended precision.
LinearFit solveLinear(const BinSet &set, const Design &design, double tau, std::vector<double> &relax)
{
    LinearFit fit;
    fit.tau = tau;
    if (!(set.total() > 0.0))
        return fit;
    // The active columns: k first, then the relaxation, then the daily pair.
    std::array<int, 4> column{}; // Column of each active one
    std::array<int, 4> fixedIndex{}; // its fixed index, or -1 for the relaxation
    int m = 0;
    column[0] = Rate;
    fixedIndex[0] = 0;
    m = 1;
    if (design.relaxation) {
        column[std::size_t(m)] = Relax;
        fixedIndex[std::size_t(m++)] = -1;
    }
    if (design.daily) {
        column[std::size_t(m)] = Sine;
        fixedIndex[std::size_t(m++)] = 1;
        column[std::size_t(m)] = Cosine;
        fixedIndex[std::size_t(m++)] = 2;
    }
    const std::vector<Bin> &bins = set.bins();
    double relaxMean = 0.0;
    std::array<double, BinSet::FixedCount> relaxCross{};
    double relaxSquare = 0.0, relaxY = 0.0;
    if (design.relaxation) {
        relax.resize(bins.size());
        for (std::size_t i = 0; i < bins.size(); ++i) {
            relax[i] = relaxValue(bins[i].s, bins[i].sVariance, tau);
            relaxMean += bins[i].w * relax[i];
        }
        relaxMean /= set.total();
        for (std::size_t i = 0; i < bins.size(); ++i) {
            const Bin &b = bins[i];
            const double de = relax[i] - relaxMean;
            const double wde = b.w * de;
            relaxSquare += wde * de;
            relaxY += wde * (b.y - set.yMean());
            for (int j = 0; j < BinSet::FixedCount; ++j)
                relaxCross[std::size_t(j)] += wde * (BinSet::fixed(b, j) - set.mean(j));
        }
    }
    const auto crossOf = [&](int a, int b) -> double {
        const int fa = fixedIndex[std::size_t(a)], fb = fixedIndex[std::size_t(b)];
        if (fa < 0 && fb < 0)
            return relaxSquare;
        if (fa < 0)
            return relaxCross[std::size_t(fb)];
        if (fb < 0)
            return relaxCross[std::size_t(fa)];
        return set.cross(fa, fb);
    };
    long double a[4][4] = {}, v[4] = {};
    for (int j = 0; j < m; ++j) {
        const int fj = fixedIndex[std::size_t(j)];
        v[j] = fj < 0 ? relaxY : set.crossY(fj);
        for (int l = 0; l <= j; ++l)
            a[j][l] = crossOf(j, l);
    }
    // Cholesky: a = L·Lᵀ, refused when a column is (nearly) a combination of the others.
    long double lower[4][4] = {};
    for (int j = 0; j < m; ++j) {
        for (int l = 0; l <= j; ++l) {
            long double sum = a[j][l];
            for (int p = 0; p < l; ++p)
                sum -= lower[j][p] * lower[l][p];
            if (l == j) {
                if (!(a[j][j] > 0) || !(sum > 1e-13L * a[j][j]))
                    return fit;
                lower[j][j] = std::sqrt(sum);
            } else {
                lower[j][l] = sum / lower[l][l];
            }
        }
    }
    const auto solve = [&](const long double *rhs, long double *out) {
        long double z[4];
        for (int j = 0; j < m; ++j) {
            long double sum = rhs[j];
            for (int p = 0; p < j; ++p)
                sum -= lower[j][p] * z[p];
            z[j] = sum / lower[j][j];
        }
        for (int j = m - 1; j >= 0; --j) {
            long double sum = z[j];
            for (int p = j + 1; p < m; ++p)
                sum -= lower[p][j] * out[p];
            out[j] = sum / lower[j][j];
        }
    };
    long double coefficients[4] = {}, inverseRate[4] = {};
    solve(v, coefficients);
    const long double unit[4] = {1, 0, 0, 0}; // k is the first active column
    solve(unit, inverseRate);
    if (!(inverseRate[0] > 0))
        return fit;
    long double level = set.yMean();
    long double levelShift = 0;
    long double explained = 0;
    for (int j = 0; j < m; ++j) {
        const auto c = std::size_t(column[std::size_t(j)]);
        const int fj = fixedIndex[std::size_t(j)];
        const double mean = fj < 0 ? relaxMean : set.mean(fj);
        fit.beta[c] = double(coefficients[j]);
        fit.shift[c] = double(inverseRate[j] / inverseRate[0]);
        level -= coefficients[j] * mean;
        levelShift -= inverseRate[j] / inverseRate[0] * mean;
        explained += coefficients[j] * v[j];
    }
    fit.beta[Level] = double(level);
    fit.shift[Level] = double(levelShift);
    fit.rateVariance = double(inverseRate[0]);
    fit.rss = std::max(0.0, double(set.yy() - explained));
    fit.ok = std::isfinite(fit.rss) && std::isfinite(fit.beta[Rate]);
    return fit;
}

void switchOffAbortingErrorHandler()
{
    // GSL's default handler aborts the process on any error; the fit reports instead.
    static const bool done = [] {
        gsl_set_error_handler_off();
        return true;
    }();
    Q_UNUSED(done);
}

struct WorkspaceDeleter {
    void operator()(gsl_multifit_nlinear_workspace *w) const { gsl_multifit_nlinear_free(w); }
};
struct MatrixDeleter {
    void operator()(gsl_matrix *m) const { gsl_matrix_free(m); }
};

// The nonlinear parameters as GSL sees them: c, k, A, θ = ln τ, then a, b.
struct NonlinearProblem {
    const std::vector<Bin> *bins = nullptr;
    bool daily = false;
    double thetaLow = 0.0;
    double thetaHigh = 0.0;
};

double boundedTau(double theta, const NonlinearProblem &problem)
{
    return std::exp(std::clamp(theta, problem.thetaLow, problem.thetaHigh));
}

int nonlinearResiduals(const gsl_vector *x, void *data, gsl_vector *f)
{
    const auto &problem = *static_cast<const NonlinearProblem *>(data);
    const double c = gsl_vector_get(x, 0), k = gsl_vector_get(x, 1), amplitude = gsl_vector_get(x, 2);
    const double tau = boundedTau(gsl_vector_get(x, 3), problem);
    const double a = problem.daily ? gsl_vector_get(x, 4) : 0.0;
    const double b = problem.daily ? gsl_vector_get(x, 5) : 0.0;
    const auto &bins = *problem.bins;
    for (std::size_t i = 0; i < bins.size(); ++i) {
        const Bin &bin = bins[i];
        const double model =
            c - k * bin.s + amplitude * relaxValue(bin.s, bin.sVariance, tau) + a * bin.sine + b * bin.cosine;
        gsl_vector_set(f, i, std::sqrt(bin.w) * (model - bin.y));
    }
    return GSL_SUCCESS;
}

int nonlinearJacobian(const gsl_vector *x, void *data, gsl_matrix *j)
{
    const auto &problem = *static_cast<const NonlinearProblem *>(data);
    const double amplitude = gsl_vector_get(x, 2);
    const double theta = gsl_vector_get(x, 3);
    const double tau = boundedTau(theta, problem);
    const bool clamped = theta < problem.thetaLow || theta > problem.thetaHigh;
    const auto &bins = *problem.bins;
    for (std::size_t i = 0; i < bins.size(); ++i) {
        const Bin &bin = bins[i];
        const double root = std::sqrt(bin.w);
        const double e = std::exp(-bin.s / tau);
        const double correction = 1.0 + bin.sVariance / (2.0 * tau * tau);
        // d/dθ = τ·d/dτ of e^(−s/τ)·(1 + v/2τ²)
        const double dTheta = e * ((bin.s / tau) * correction - bin.sVariance / (tau * tau));
        gsl_matrix_set(j, i, 0, root);
        gsl_matrix_set(j, i, 1, -root * bin.s);
        gsl_matrix_set(j, i, 2, root * e * correction);
        gsl_matrix_set(j, i, 3, clamped ? 0.0 : root * amplitude * dTheta);
        if (problem.daily) {
            gsl_matrix_set(j, i, 4, root * bin.sine);
            gsl_matrix_set(j, i, 5, root * bin.cosine);
        }
    }
    return GSL_SUCCESS;
}

struct Nonlinear {
    bool ok = false;
    std::array<double, ColumnCount> beta{};
    double tau = 0.0;
    double thetaVariance = 0.0; // unscaled
    double amplitudeVariance = 0.0;
};

// GSL's trust region from a start the τ grid found: the solver refines τ between the
// grid's points and gives the linearised errors of τ and A.
Nonlinear refine(const std::vector<Bin> &bins, bool daily, const LinearFit &start, double thetaLow, double thetaHigh)
{
    Nonlinear result;
    const std::size_t p = daily ? 6 : 4;
    if (bins.size() <= p)
        return result;
    switchOffAbortingErrorHandler();
    NonlinearProblem problem{&bins, daily, thetaLow, thetaHigh};
    gsl_multifit_nlinear_parameters parameters = gsl_multifit_nlinear_default_parameters();
    parameters.trs = gsl_multifit_nlinear_trs_lm;
    // Thousands of rows against six columns: the normal equations are the cheap solve,
    // and the columns are scaled well enough for them.
    parameters.solver = gsl_multifit_nlinear_solver_cholesky;
    const std::unique_ptr<gsl_multifit_nlinear_workspace, WorkspaceDeleter> workspace(
        gsl_multifit_nlinear_alloc(gsl_multifit_nlinear_trust, &parameters, bins.size(), p));
    const std::unique_ptr<gsl_matrix, MatrixDeleter> covariance(gsl_matrix_alloc(p, p));
    if (!workspace || !covariance)
        return result;
    gsl_multifit_nlinear_fdf model{};
    model.f = nonlinearResiduals;
    model.df = nonlinearJacobian;
    model.n = bins.size();
    model.p = p;
    model.params = &problem;
    double startValues[6] = {start.beta[Level], start.beta[Rate], start.beta[Relax], std::log(start.tau),
        start.beta[Sine], start.beta[Cosine]};
    const gsl_vector_view x0 = gsl_vector_view_array(startValues, p);
    int info = 0;
    int status = gsl_multifit_nlinear_init(&x0.vector, &model, workspace.get());
    if (status == GSL_SUCCESS)
        status = gsl_multifit_nlinear_driver(100, 1e-9, 1e-9, 0.0, nullptr, nullptr, &info, workspace.get());
    const gsl_vector *x = gsl_multifit_nlinear_position(workspace.get());
    const double theta = gsl_vector_get(x, 3);
    // A start already at the minimum is no failure: the solver only cannot improve it.
    const bool settled = status == GSL_SUCCESS || status == GSL_ENOPROG || info == GSL_ENOPROG ||
        (status == GSL_EMAXITER && info == GSL_ENOPROG);
    if (!settled || !(theta >= thetaLow && theta <= thetaHigh))
        return result;
    for (std::size_t i = 0; i < p; ++i) {
        if (!std::isfinite(gsl_vector_get(x, i)))
            return result;
    }
    result.beta[Level] = gsl_vector_get(x, 0);
    result.beta[Rate] = gsl_vector_get(x, 1);
    result.beta[Relax] = gsl_vector_get(x, 2);
    result.tau = std::exp(theta);
    if (daily) {
        result.beta[Sine] = gsl_vector_get(x, 4);
        result.beta[Cosine] = gsl_vector_get(x, 5);
    }
    gsl_multifit_nlinear_covar(gsl_multifit_nlinear_jac(workspace.get()), 0.0, covariance.get());
    result.thetaVariance = gsl_matrix_get(covariance.get(), 3, 3);
    result.amplitudeVariance = gsl_matrix_get(covariance.get(), 2, 2);
    result.ok = std::isfinite(result.thetaVariance) && std::isfinite(result.amplitudeVariance);
    return result;
}

double median(std::vector<double> &values)
{
    if (values.empty())
        return 0.0;
    const auto middle = values.begin() + std::ptrdiff_t(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

// Variance of the mean of correlated values against uncorrelated ones, from the
// means of ever larger blocks (halved level by level): the largest ratio while at
// least MinimumBlocks blocks remain. 1 for too few values.
double correlationFactor(std::vector<double> values)
{
    const std::size_t n = values.size();
    if (n < std::size_t(2 * MinimumBlocks))
        return 1.0;
    long double mean = 0;
    for (double v : values)
        mean += v;
    mean /= n;
    long double variance = 0;
    for (double &v : values) {
        v -= double(mean);
        variance += (long double)v * v;
    }
    variance /= n;
    if (!(variance > 0))
        return 1.0;
    double factor = 1.0;
    double blockSize = 1.0;
    while (values.size() / 2 >= std::size_t(MinimumBlocks)) {
        const std::size_t half = values.size() / 2;
        for (std::size_t i = 0; i < half; ++i)
            values[i] = 0.5 * (values[2 * i] + values[2 * i + 1]);
        values.resize(half);
        blockSize *= 2.0;
        long double blockMean = 0, blockVariance = 0;
        for (double v : values)
            blockMean += v;
        blockMean /= half;
        for (double v : values)
            blockVariance += (v - blockMean) * (v - blockMean);
        blockVariance /= (half - 1);
        factor = std::max(factor, double(blockSize * blockVariance / variance));
    }
    return factor;
}

double studentQuantile(double level, double degreesOfFreedom)
{
    return gsl_cdf_tdist_Pinv(0.5 + level / 2.0, std::max(1.0, degreesOfFreedom));
}

struct RelaxationFitter {
    const FitSamples &samples;
    std::size_t n;
    double quantum; // mV
    qsizetype maxPoints;
    std::vector<double> weights;
    std::vector<double> residuals;
    BinSet bins;
    std::vector<double> relax;
    // The period of the measurements fitted (not of the whole log): a check's fit is
    // a function of its own measurements alone.
    double period = 0.0;

    double span() const { return samples.days()[n - 1] - samples.days()[0]; }
    double s(std::size_t i) const { return samples.days()[i] - samples.days()[0]; }

    void makeBins()
    {
        std::vector<Bin> made;
        made.reserve(std::min<std::size_t>(n, std::size_t(maxPoints) + 64));
        const std::size_t run = std::max<std::size_t>(1, (n + std::size_t(maxPoints) - 1) / std::size_t(maxPoints));
        const double period = this->period;
        const std::vector<double> &days = samples.days();
        std::size_t i = 0;
        while (i < n) {
            std::size_t end = std::min(n, i + run);
            // A bin never spans a hole: its mean would lie where nothing was measured.
            for (std::size_t j = i + 1; j < end; ++j) {
                if (gaps::isGap(days[j] - days[j - 1], period)) {
                    end = j;
                    break;
                }
            }
            // Times relative to the bin's first, so its spread keeps its digits.
            const double origin = s(i);
            double w = 0, ws = 0, wy = 0, wss = 0, wsin = 0, wcos = 0;
            for (std::size_t j = i; j < end; ++j) {
                const double wj = weights[j];
                const double sj = s(j) - origin;
                w += wj;
                ws += wj * sj;
                wy += wj * samples.millivolts()[j];
                wss += wj * sj * sj;
                wsin += wj * samples.sines()[j];
                wcos += wj * samples.cosines()[j];
            }
            if (w > 0) {
                Bin bin;
                bin.w = w;
                bin.s = origin + ws / w;
                bin.y = wy / w;
                bin.sVariance = std::max(0.0, wss / w - (ws / w) * (ws / w));
                bin.sine = wsin / w;
                bin.cosine = wcos / w;
                made.push_back(bin);
            }
            i = end;
        }
        bins.assign(std::move(made));
    }

    // Residuals of every measurement against a model, and Huber's weights from them.
    // Returns the largest change of a weight.
    struct Scale {
        double robust = 0.0; // mV
        double variance = 0.0; // mV², for the covariance
        double rawVariance = 0.0; // mV², of the weighted residuals alone (the scatter of the inliers)
        double correlation = 1.0;
        qsizetype downWeighted = 0;
    };

    void computeResiduals(const std::array<double, ColumnCount> &beta, double tau)
    {
        residuals.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            const double si = s(i);
            double model =
                beta[Level] - beta[Rate] * si + beta[Sine] * samples.sines()[i] + beta[Cosine] * samples.cosines()[i];
            if (tau > 0.0)
                model += beta[Relax] * std::exp(-si / tau);
            residuals[i] = samples.millivolts()[i] - model;
        }
    }

    double robustScale() const
    {
        std::vector<double> sample;
        const std::size_t stride = std::max<std::size_t>(1, n / ScaleSample);
        sample.reserve(n / stride + 1);
        for (std::size_t i = 0; i < n; i += stride)
            sample.push_back(residuals[i]);
        const double centre = median(sample);
        for (double &r : sample)
            r = std::abs(r - centre);
        // A value's resolution is the least scatter there is, whatever the residuals show.
        return std::max(MadToSigma * median(sample), quantum / std::sqrt(12.0));
    }

    // Hampel's three parts: a residual up to `a` counts whole (Huber's constant in
    // robust standard deviations, and half a step more, which rounding may add to any
    // reading), up to `b` as if it were `a`, then less and less, and beyond `c` not at
    // all: a spike or a lost contact has no say, however far off it is.
    struct Limits {
        double a = 0.0;
        double b = 0.0;
        double c = 0.0;
        double psi(double r) const
        {
            const double size = std::abs(r);
            if (size <= a)
                return r;
            const double sign = r < 0.0 ? -1.0 : 1.0;
            if (size <= b)
                return sign * a;
            if (size <= c)
                return sign * a * (c - size) / (c - b);
            return 0.0;
        }
    };
    Limits limitsOf(double scale) const
    {
        const double a = HuberConstant * scale + quantum / 2.0;
        return {a, 2.0 * a, 4.0 * a};
    }

    double reweight(double scale)
    {
        double change = 0.0;
        const Limits limits = limitsOf(scale);
        for (std::size_t i = 0; i < n; ++i) {
            const double r = residuals[i];
            const double w = std::abs(r) <= limits.a ? 1.0 : limits.psi(r) / r;
            change = std::max(change, std::abs(w - weights[i]));
            weights[i] = w;
        }
        return change;
    }

    Scale scaleOf(double robust, int parameters) const
    {
        Scale scale;
        scale.robust = robust;
        const Limits limits = limitsOf(robust);
        long double sum = 0;
        std::vector<double> psi(n);
        qsizetype inside = 0, descending = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const double r = residuals[i];
            psi[i] = limits.psi(r);
            sum += psi[i] * psi[i];
            const double size = std::abs(r);
            if (size <= limits.a)
                ++inside;
            else if (size > limits.b && size <= limits.c)
                ++descending;
        }
        scale.downWeighted = qsizetype(n) - inside;
        const double dof = std::max(1.0, double(n) - parameters);
        // The M-estimator's variance: Σψ² over (n − p), over the mean slope of ψ squared.
        const double slope =
            std::max(0.5, (double(inside) - double(descending) * limits.a / (limits.c - limits.b)) / double(n));
        scale.rawVariance = double(sum) / dof;
        scale.variance = scale.rawVariance / (slope * slope);
        scale.correlation = correlationFactor(std::move(psi));
        return scale;
    }

    // The whole robust fit for one design: the τ grid (or the line), GSL's refinement,
    // the robust weights again until they settle.
    struct Outcome {
        bool ok = false;
        LinearFit best; // at the best τ, linear part exact
        std::vector<LinearFit> profile; // the τ grid with the final weights
        Nonlinear refined;
        Scale scale;
    };

    std::vector<double> tauGrid(double step = ThetaStep) const
    {
        const double shortest = std::max(ShortestTimeConstantDays, ShortestTimeConstantPeriods * period);
        std::vector<double> grid;
        for (double theta = std::log(shortest); theta <= std::log(LongestTimeConstantDays) + 1e-9; theta += step)
            grid.push_back(std::exp(theta));
        if (grid.empty() || grid.back() < LongestTimeConstantDays * 0.999)
            grid.push_back(LongestTimeConstantDays);
        return grid;
    }

    LinearFit bestOnGrid(const Design &design, const std::vector<double> &grid, std::vector<LinearFit> *profile)
    {
        LinearFit best;
        if (profile)
            profile->clear();
        for (double tau : grid) {
            LinearFit fit = solveLinear(bins, design, tau, relax);
            if (!fit.ok)
                continue;
            if (!best.ok || fit.rss < best.rss)
                best = fit;
            if (profile)
                profile->push_back(fit);
        }
        return best;
    }

    Outcome fit(const Design &design)
    {
        Outcome outcome;
        weights.assign(n, 1.0);
        const std::vector<double> grid = design.relaxation ? tauGrid() : std::vector<double>{0.0};
        const std::vector<double> startGrid = design.relaxation ? tauGrid(StartThetaStep) : grid;
        const double thetaLow = std::log(grid.front() > 0 ? grid.front() : 1.0);
        const double thetaHigh = std::log(grid.back() > 0 ? grid.back() : 1.0);
        LinearFit best;
        double scale = 0.0;
        for (int round = 0; round <= MaximumReweightings; ++round) {
            makeBins();
            if (!design.relaxation) {
                best = solveLinear(bins, design, 0.0, relax);
            } else {
                // The grid first, then from the last estimate on: τ moves little as the weights do.
                LinearFit start;
                if (round > 0 && best.ok)
                    start = solveLinear(bins, design, best.tau, relax);
                if (!start.ok)
                    start = bestOnGrid(design, startGrid, nullptr);
                if (!start.ok)
                    return outcome;
                const Nonlinear refined = refine(bins.bins(), design.daily, start, thetaLow, thetaHigh);
                best = start;
                if (refined.ok) {
                    LinearFit atRefined = solveLinear(bins, design, refined.tau, relax);
                    if (atRefined.ok && atRefined.rss <= start.rss)
                        best = atRefined;
                }
            }
            if (!best.ok)
                return outcome;
            computeResiduals(best.beta, best.tau);
            scale = robustScale();
            if (reweight(scale) < WeightTolerance)
                break;
        }
        makeBins();
        if (design.relaxation) {
            const LinearFit gridBest = bestOnGrid(design, grid, &outcome.profile);
            outcome.refined = refine(bins.bins(), design.daily, best.ok ? best : gridBest, thetaLow, thetaHigh);
            LinearFit atBest = best.ok ? solveLinear(bins, design, best.tau, relax) : LinearFit{};
            if (outcome.refined.ok) {
                const LinearFit atRefined = solveLinear(bins, design, outcome.refined.tau, relax);
                if (atRefined.ok && (!atBest.ok || atRefined.rss < atBest.rss))
                    atBest = atRefined;
            }
            if (gridBest.ok && (!atBest.ok || gridBest.rss < atBest.rss))
                atBest = gridBest;
            best = atBest;
            if (best.ok)
                outcome.profile.push_back(best);
        } else {
            best = solveLinear(bins, design, 0.0, relax);
            outcome.profile = {best};
        }
        if (!best.ok)
            return outcome;
        computeResiduals(best.beta, best.tau);
        outcome.scale = scaleOf(scale > 0 ? scale : robustScale(), design.parameters());
        outcome.best = best;
        outcome.ok = true;
        if (design.relaxation && outcome.refined.ok) {
            // The grid's steps are coarse beside a well-determined τ: the profile near
            // its minimum is sampled finely, or the interval would miss how k follows τ.
            const double variance =
                std::max(outcome.scale.variance, quantum * quantum / 12.0) * std::max(1.0, outcome.scale.correlation);
            const double thetaSe = std::sqrt(std::max(0.0, outcome.refined.thetaVariance * variance));
            const double centre = std::log(best.tau);
            if (thetaSe > 0.0 && std::isfinite(thetaSe)) {
                for (int j = -LocalProfileSteps; j <= LocalProfileSteps; ++j) {
                    const double theta = centre + j * LocalProfileReach * thetaSe / LocalProfileSteps;
                    if (j == 0 || theta < thetaLow || theta > thetaHigh)
                        continue;
                    const LinearFit fit = solveLinear(bins, design, std::exp(theta), relax);
                    if (fit.ok)
                        outcome.profile.push_back(fit);
                }
            }
        }
        return outcome;
    }
};

struct Bounds {
    RateBounds rate{HUGE_VAL, -HUGE_VAL};
    LinearFit low;
    double lowShift = 0.0;
    LinearFit high;
    double highShift = 0.0;
    bool any = false;
};

// The profile likelihood's interval of k over the τ grid: every k whose best fit (over
// every τ and the other parameters) is within `delta` of the best.
Bounds profileBounds(const std::vector<LinearFit> &profile, double rssMin, double delta)
{
    Bounds bounds;
    for (const LinearFit &fit : profile) {
        const double slack = rssMin + delta - fit.rss;
        if (!(slack >= 0.0))
            continue;
        const double half = std::sqrt(slack * fit.rateVariance);
        if (fit.beta[Rate] - half < bounds.rate.low) {
            bounds.rate.low = fit.beta[Rate] - half;
            bounds.low = fit;
            bounds.lowShift = -half;
        }
        if (fit.beta[Rate] + half > bounds.rate.high) {
            bounds.rate.high = fit.beta[Rate] + half;
            bounds.high = fit;
            bounds.highShift = half;
        }
        bounds.any = true;
    }
    return bounds;
}

TrendCurve curveOf(const LinearFit &fit, double shift, const FitSamples &samples, double referenceVolts)
{
    TrendCurve curve;
    curve.firstDays = samples.firstDays();
    std::array<double, ColumnCount> beta = fit.beta;
    for (int c = 0; c < ColumnCount; ++c)
        beta[std::size_t(c)] += shift * fit.shift[std::size_t(c)];
    curve.levelVolts = referenceVolts + beta[Level] / MillivoltsPerVolt;
    curve.rateMillivoltsPerDay = beta[Rate];
    curve.amplitudeVolts = fit.tau > 0.0 ? beta[Relax] / MillivoltsPerVolt : 0.0;
    curve.timeConstantDays = fit.tau;
    return curve;
}

// Widens the interval around `centre` by a systematic error, in quadrature on each side.
RateBounds widened(RateBounds bounds, double centre, double systematic)
{
    const double below = std::max(0.0, centre - bounds.low);
    const double above = std::max(0.0, bounds.high - centre);
    bounds.low = std::min(bounds.low, centre - std::hypot(below, systematic));
    bounds.high = std::max(bounds.high, centre + std::hypot(above, systematic));
    return bounds;
}

RateBounds hull(const RateBounds &a, const RateBounds &b)
{
    return {std::min(a.low, b.low), std::max(a.high, b.high)};
}

} // namespace

double TrendCurve::voltsAt(double days) const
{
    const double s = days - firstDays;
    double volts = levelVolts - rateMillivoltsPerDay / MillivoltsPerVolt * s;
    if (timeConstantDays > 0.0)
        volts += amplitudeVolts * std::exp(-s / timeConstantDays);
    return volts;
}

std::optional<double> TrendCurve::daysAtVolts(double volts, double fromDays) const
{
    if (!std::isfinite(volts) || !std::isfinite(fromDays))
        return std::nullopt;
    if (voltsAt(fromDays) <= volts)
        return fromDays;
    const double horizon = fromDays + HundredYearsDays;
    // Where the curve turns (a relaxation against the trend), it may dip below and rise again.
    double turning = fromDays;
    if (timeConstantDays > 0.0 && amplitudeVolts != 0.0) {
        const double share = -rateMillivoltsPerDay / MillivoltsPerVolt * timeConstantDays / amplitudeVolts;
        if (share > 0.0 && share < 1.0)
            turning = std::max(fromDays, firstDays - timeConstantDays * std::log(share));
    }
    double before = fromDays;
    double after = std::nan("");
    if (turning > fromDays && voltsAt(turning) <= volts) {
        after = turning;
    } else {
        before = std::max(fromDays, turning);
        for (double step = 1.0 / 24.0; before + step <= horizon * 2; step *= 2.0) {
            const double next = std::min(before + step, horizon);
            if (voltsAt(next) <= volts) {
                after = next;
                break;
            }
            if (next >= horizon)
                return std::nullopt;
            before = next;
        }
    }
    if (!std::isfinite(after))
        return std::nullopt;
    for (int i = 0; i < 80 && after - before > 1e-9; ++i) {
        const double middle = 0.5 * (before + after);
        (voltsAt(middle) <= volts ? after : before) = middle;
    }
    return after;
}

double RelaxationFit::rateStandardError() const
{
    return interval95.halfWidth() / 1.959963984540054;
}

FitSamples::FitSamples(std::span<const Measurement> sorted, double settlingDays)
{
    const double settling = std::isfinite(settlingDays) ? std::max(0.0, settlingDays) : 0.0;
    auto first = std::lower_bound(
        sorted.begin(), sorted.end(), settling, [](const Measurement &m, double days) { return m.days < days; });
    const std::size_t n = std::size_t(sorted.end() - first);
    m_days.reserve(n);
    m_millivolts.reserve(n);
    m_sin.reserve(n);
    m_cos.reserve(n);
    if (n == 0)
        return;
    m_firstDays = first->days;
    m_referenceVolts = first->volts;
    for (auto m = first; m != sorted.end(); ++m) {
        m_days.push_back(m->days);
        m_millivolts.push_back((m->volts - m_referenceVolts) * MillivoltsPerVolt);
        // The cycle of the clock's day: its phase is free, so the fraction of the day suffices.
        const double angle = TwoPi * (m->days - std::floor(m->days));
        m_sin.push_back(std::sin(angle));
        m_cos.push_back(std::cos(angle));
    }
    m_periodDays = gaps::typicalStep(m_days, [](double days) { return days; });
}

qsizetype FitSamples::countUpTo(double days) const
{
    return qsizetype(std::upper_bound(m_days.begin(), m_days.end(), days) - m_days.begin());
}

RelaxationFit fitRelaxation(const FitSamples &samples, qsizetype count, double resolutionVolts, qsizetype maxPoints)
{
    RelaxationFit result;
    const std::size_t n = std::size_t(std::clamp<qsizetype>(count, 0, samples.size()));
    result.points = qsizetype(n);
    result.resolutionVolts = resolutionVolts;
    if (n < std::size_t(MinimumLinePoints)) {
        result.status = RelaxationFit::Status::TooFewPoints;
        return result;
    }
    result.firstDays = samples.firstDays();
    result.lastDays = samples.days()[n - 1];
    const double span = result.lastDays - result.firstDays;
    if (!(span > 0.0)) {
        result.status = RelaxationFit::Status::NoTimeSpan;
        return result;
    }
    // Values given at full precision still have the last digit of a double.
    const double leastStep = std::abs(samples.referenceVolts()) * 4.0 * std::numeric_limits<double>::epsilon();
    const double quantum =
        std::max(std::isfinite(resolutionVolts) && resolutionVolts > 0.0 ? resolutionVolts : 0.0, leastStep) *
        MillivoltsPerVolt;
    RelaxationFitter fitter{samples, n, quantum, std::max<qsizetype>(maxPoints, 64), {}, {}, {}, {}, 0.0};
    fitter.period =
        gaps::typicalStep(std::span<const double>(samples.days().data(), n), [](double days) { return days; });
    const bool daily = span >= DailyCycleFromDays;

    // The straight line: the estimate while the relaxation is not determined.
    const RelaxationFitter::Outcome line = fitter.fit({false, daily});
    if (!line.ok) {
        result.status = RelaxationFit::Status::NoTimeSpan;
        return result;
    }
    RelaxationFitter::Outcome relaxation;
    if (n >= std::size_t(MinimumRelaxationPoints))
        relaxation = fitter.fit({true, daily});
    const RelaxationFitter::Outcome &used = relaxation.ok ? relaxation : line;

    // The residuals' variance, never below what the resolution leaves unknown, scaled
    // by their correlation; the t quantile of the effective number of measurements.
    const double floorVariance = quantum * quantum / 12.0;
    const double variance = std::max(used.scale.variance, floorVariance);
    const double correlation = std::max(1.0, used.scale.correlation);
    const Design design{relaxation.ok, daily};
    const double effective = double(n) / correlation;
    const double dof = effective - design.parameters();
    const auto threshold = [&](double level) {
        const double t = studentQuantile(level, dof);
        return t * t * variance * correlation;
    };
    // A quantised voltage that moves less than a few steps over the test: the steps,
    // not the noise, bound what the rate can be (a flat window is never "± 0"). Noise
    // of the order of a step dithers them away.
    const double noiseVariance = std::max(0.0, used.scale.rawVariance - floorVariance);
    const double dither = quantum > 0.0
        ? std::exp(-2.0 * std::numbers::pi * std::numbers::pi * noiseVariance / (quantum * quantum))
        : 0.0;
    const double steps = quantum > 0.0 ? std::abs(used.best.beta[Rate]) * span / quantum : 0.0;
    const double stepError = quantum > 0.0 ? dither * quantum / (span * std::max(1.0, steps)) : 0.0;

    const double rssMin = used.best.rss;
    const auto boundsAt = [&](double level, const RelaxationFitter::Outcome &outcome, double minimum) {
        return profileBounds(outcome.profile, minimum, threshold(level));
    };
    const double t95 = studentQuantile(Level95, dof);
    const double t999 = studentQuantile(Level999, dof);
    Bounds b95 = boundsAt(Level95, used, rssMin);
    Bounds b999 = boundsAt(Level999, used, rssMin);
    if (!b95.any || !b999.any) {
        result.status = RelaxationFit::Status::NoTimeSpan;
        return result;
    }

    // Determined: GSL's solver found τ between the grid's ends, to within a factor of
    // e, and a relaxation the data tell from none. Otherwise the data tell no
    // relaxation apart (or one too slow to tell from k), and k is the line's.
    bool determined = false;
    double thetaSe = HUGE_VAL, amplitudeSe = HUGE_VAL;
    if (relaxation.ok && relaxation.refined.ok && relaxation.profile.size() >= 2) {
        double shortest = HUGE_VAL, longest = 0.0;
        for (const LinearFit &fit : relaxation.profile) {
            shortest = std::min(shortest, fit.tau);
            longest = std::max(longest, fit.tau);
        }
        thetaSe = std::sqrt(std::max(0.0, relaxation.refined.thetaVariance * variance * correlation));
        amplitudeSe = std::sqrt(std::max(0.0, relaxation.refined.amplitudeVariance * variance * correlation));
        determined = relaxation.best.tau > shortest * 1.001 && relaxation.best.tau < longest * 0.999 &&
            thetaSe <= MaximumThetaError &&
            std::abs(relaxation.best.beta[Relax]) >= MinimumAmplitudeErrors * amplitudeSe;
    }

    const double referenceVolts = samples.referenceVolts();
    result.status = RelaxationFit::Status::Fitted;
    result.relaxationConsidered = relaxation.ok;
    result.dailyCycle = daily;
    // The estimate is the whole model's whenever it could be fitted, determined or not:
    // the line's slope is the relaxation's as much as k's for days.
    result.relaxationDetermined = determined;
    if (relaxation.ok) {
        result.model = RelaxationFit::Model::Relaxation;
        result.trend = curveOf(relaxation.best, 0.0, samples, referenceVolts);
        result.timeConstantStandardError = result.trend.timeConstantDays * thetaSe;
        result.amplitudeStandardError = amplitudeSe / MillivoltsPerVolt;
    } else {
        result.model = RelaxationFit::Model::Line;
        result.trend = curveOf(line.best, 0.0, samples, referenceVolts);
    }
    const RateBounds line95 = profileBounds(line.profile, line.best.rss, threshold(Level95)).rate;
    const RateBounds line999 = profileBounds(line.profile, line.best.rss, threshold(Level999)).rate;
    RateBounds r95 = b95.rate;
    RateBounds r999 = b999.rate;
    if (relaxation.ok && !determined) {
        r95 = hull(r95, line95);
        r999 = hull(r999, line999);
    }
    const double k = result.trend.rateMillivoltsPerDay;
    r95 = hull(r95, {k, k});
    r999 = hull(r999, {k, k});
    result.interval95 = widened(r95, k, t95 * stepError);
    result.interval999 = widened(r999, k, t999 * stepError);
    result.fastest = curveOf(b95.high, b95.highShift, samples, referenceVolts);
    result.slowest = curveOf(b95.low, b95.lowShift, samples, referenceVolts);
    if (!relaxation.ok) {
        // The line's curves carry no relaxation: the projection then goes by the line's
        // slope at the interval's ends.
        result.fastest = result.trend;
        result.fastest.rateMillivoltsPerDay = result.interval95.high;
        result.slowest = result.trend;
        result.slowest.rateMillivoltsPerDay = result.interval95.low;
    }
    result.downWeighted = used.scale.downWeighted;
    result.residualStandardDeviationVolts = std::sqrt(variance) / MillivoltsPerVolt;
    result.correlationFactor = correlation;
    if (daily) {
        const auto &beta = (relaxation.ok ? relaxation : line).best.beta;
        result.dailySwingVolts = std::hypot(beta[Sine], beta[Cosine]) / MillivoltsPerVolt;
    }
    return result;
}
