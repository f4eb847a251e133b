/*
 * Fits a constant plus a decaying exponential to a test's measurements by nonlinear least squares
 * with GSL. The raw readings are filtered and scaled, a coarse search over τ picks the start, the
 * solver refines it, and the result is turned back into volts and days with standard errors. For
 * long logs, runs of readings are first averaged and the means go through the same fit. A failure
 * at any stage comes back as a status in the result. The first fit that reaches the solver
 * switches off GSL's error handler, which is one setting for the whole process.
 */
#include "ExponentialFit.h"

#include <gsl/gsl_blas.h>
#include <gsl/gsl_errno.h>
#include <gsl/gsl_matrix.h>
#include <gsl/gsl_multifit_nlinear.h>
#include <gsl/gsl_vector.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

// The solver works on s = (t − t₀)/span in [0, 1], voltages less their mean, and
// θ = ln(τ/span): τ stays positive whatever step the solver takes, and all three
// parameters are of order one.
struct Samples {
    // Index i is the same measurement in both vectors, so an entry must be added to both or
    // neither.
    std::vector<double> s;
    std::vector<double> y;
};

constexpr std::size_t ParameterCount = 3; // U∞, A, θ
constexpr double ThetaLimit = 12.0; // τ within e^±12 spans: far past anything the data can tell
constexpr int MaximumIterations = 200;

// Clamping θ keeps τ between about 6e-6 and 1.6e5 spans, so dividing by it can neither hit zero
// nor overflow, however far a trial step goes.
double timeScale(double theta)
{
    return std::exp(std::clamp(theta, -ThetaLimit, ThetaLimit));
}

// GSL callback: one residual, model minus measured, per sample. The signs must match jacobian(),
// which differentiates this same expression.
int residuals(const gsl_vector *x, void *data, gsl_vector *f)
{
    const auto &samples = *static_cast<const Samples *>(data);
    const double asymptote = gsl_vector_get(x, 0);
    const double amplitude = gsl_vector_get(x, 1);
    const double tau = timeScale(gsl_vector_get(x, 2));
    for (std::size_t i = 0; i < samples.s.size(); ++i)
        gsl_vector_set(f, i, asymptote + amplitude * std::exp(-samples.s[i] / tau) - samples.y[i]);
    return GSL_SUCCESS;
}

// GSL callback: the derivatives of each residual by U∞, A and θ, in the column order that
// residuals() reads the parameters.
int jacobian(const gsl_vector *x, void *data, gsl_matrix *j)
{
    const auto &samples = *static_cast<const Samples *>(data);
    const double amplitude = gsl_vector_get(x, 1);
    const double theta = gsl_vector_get(x, 2);
    const double tau = timeScale(theta);
    // Beyond the limit timeScale() returns a constant, so the model no longer depends on θ and its
    // true derivative is zero.
    const bool clamped = std::abs(theta) > ThetaLimit;
    for (std::size_t i = 0; i < samples.s.size(); ++i) {
        const double decay = std::exp(-samples.s[i] / tau);
        gsl_matrix_set(j, i, 0, 1.0);
        gsl_matrix_set(j, i, 1, decay);
        // By the chain rule: dτ/dθ = τ, which turns A·e^(−s/τ)·s/τ² into A·e^(−s/τ)·s/τ.
        gsl_matrix_set(j, i, 2, clamped ? 0.0 : amplitude * decay * samples.s[i] / tau);
    }
    return GSL_SUCCESS;
}

struct Start {
    double asymptote = 0.0;
    double amplitude = 0.0;
    double theta = 0.0;
    double residual = HUGE_VAL;
};

// For a fixed τ the model is linear in U∞ and A; the best of a few τ spread over
// decades is a start the solver does not wander off from.
Start startingValues(const Samples &samples)
{
    Start best;
    const double n = double(samples.s.size());
    // The candidates are in units of the test's span: 0.03 is a decay over almost at once, 30 is
    // nearly a straight line.
    for (double tau : {0.03, 0.1, 0.3, 1.0, 3.0, 10.0, 30.0}) {
        double se = 0, see = 0, sy = 0, sey = 0, syy = 0;
        for (std::size_t i = 0; i < samples.s.size(); ++i) {
            const double e = std::exp(-samples.s[i] / tau);
            se += e;
            see += e * e;
            sy += samples.y[i];
            sey += e * samples.y[i];
            syy += samples.y[i] * samples.y[i];
        }
        // The determinant of the 2×2 normal equations. It nears zero when e hardly varies between
        // samples, and A and U∞ then cannot be told apart. The test is relative to n·see, so it
        // does not depend on the number of samples, and its negated form also rejects NaN.
        const double determinant = n * see - se * se;
        if (!(determinant > 1e-12 * n * see))
            continue;
        const double amplitude = (n * sey - se * sy) / determinant;
        const double asymptote = (sy - amplitude * se) / n;
        // The sum of squared residuals at the linear optimum, obtained from the sums without a
        // second pass over the samples.
        const double residual = syy - asymptote * sy - amplitude * sey;
        if (residual < best.residual)
            best = {asymptote, amplitude, std::log(tau), residual};
    }
    // No candidate was solvable: start from a flat line at the mean, which is zero in the shifted
    // voltages.
    if (best.residual == HUGE_VAL)
        best = {0.0, 0.0, 0.0, 0.0};
    return best;
}

void switchOffAbortingErrorHandler()
{
    // GSL's default handler aborts the process on any error; the fit reports instead.
    static const bool done = [] {
        // The static initialiser runs this once even when several threads fit at the same time.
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

} // namespace

// Divides by τ, which is zero in a fit that never got as far as a solution, so check usable()
// first.
double ExponentialFit::voltsAt(double days) const
{
    return asymptoteVolts + amplitudeVolts * std::exp(-(days - firstDays) / timeConstantDays);
}

std::optional<double> ExponentialFit::daysAtVolts(double volts) const
{
    if (amplitudeVolts == 0.0 || !(timeConstantDays > 0.0))
        return std::nullopt;
    // The share of the decay still to come at this voltage. With U∞ = 10.5 V, A = 2 V and τ = 10
    // days, 11.5 V gives 0.5 and so t₀ + 6.93 days. At U∞ the share is 0 and beyond it negative:
    // the curve never gets there.
    const double share = (volts - asymptoteVolts) / amplitudeVolts;
    if (!(share > 0.0) || !std::isfinite(share))
        return std::nullopt;
    // The curve starts at this level or already past it, and solving would give a time before t₀.
    if (share >= 1.0)
        return firstDays;
    return firstDays - timeConstantDays * std::log(share);
}

ExponentialFit fitExponential(const QList<Measurement> &measurements)
{
    ExponentialFit fit;
    Samples samples;
    samples.s.reserve(measurements.size());
    samples.y.reserve(measurements.size());
    double first = HUGE_VAL, last = -HUGE_VAL, lowest = HUGE_VAL, highest = -HUGE_VAL, voltsSum = 0.0;
    for (const Measurement &m : measurements) {
        // One NaN or infinity would spoil the sums and extremes below, and with them the whole
        // fit.
        if (!std::isfinite(m.days) || !std::isfinite(m.volts))
            continue;
        samples.s.push_back(m.days);
        samples.y.push_back(m.volts);
        first = std::min(first, m.days);
        last = std::max(last, m.days);
        lowest = std::min(lowest, m.volts);
        highest = std::max(highest, m.volts);
        voltsSum += m.volts;
    }
    const std::size_t n = samples.s.size();
    fit.points = qsizetype(n);
    if (n < std::size_t(MinimumExponentialPoints)) {
        fit.status = ExponentialFit::Status::TooFewPoints;
        return fit;
    }
    fit.firstDays = first;
    fit.lastDays = last;
    const double span = last - first;
    // The scaling below divides by the span.
    if (!(span > 0.0) || !std::isfinite(span)) {
        fit.status = ExponentialFit::Status::NoTimeSpan;
        return fit;
    }
    if (!(highest > lowest)) {
        fit.status = ExponentialFit::Status::FlatVoltage;
        return fit;
    }
    const double meanVolts = voltsSum / double(n);
    for (std::size_t i = 0; i < n; ++i) {
        samples.s[i] = (samples.s[i] - first) / span;
        samples.y[i] -= meanVolts;
    }

    // Must come before the first GSL call: only with the handler off do failed allocations return
    // null and solver errors return a status.
    switchOffAbortingErrorHandler();
    const Start start = startingValues(samples);
    gsl_multifit_nlinear_parameters parameters = gsl_multifit_nlinear_default_parameters();
    parameters.trs = gsl_multifit_nlinear_trs_lm;
    const std::unique_ptr<gsl_multifit_nlinear_workspace, WorkspaceDeleter> workspace(
        gsl_multifit_nlinear_alloc(gsl_multifit_nlinear_trust, &parameters, n, ParameterCount));
    const std::unique_ptr<gsl_matrix, MatrixDeleter> covariance(gsl_matrix_alloc(ParameterCount, ParameterCount));
    if (!workspace || !covariance) {
        fit.status = ExponentialFit::Status::NotConverged;
        return fit;
    }
    gsl_multifit_nlinear_fdf model{};
    model.f = residuals;
    model.df = jacobian;
    // Second derivatives serve only the accelerated variant of the method, not the plain
    // Levenberg–Marquardt chosen above.
    model.fvv = nullptr;
    model.n = n;
    model.p = ParameterCount;
    // The callbacks read the samples through this pointer, so they must stay alive and unchanged
    // until the solver is done.
    model.params = &samples;

    double startValues[ParameterCount] = {start.asymptote, start.amplitude, start.theta};
    const gsl_vector_view x0 = gsl_vector_view_array(startValues, ParameterCount);
    int info = 0;
    int status = gsl_multifit_nlinear_init(&x0.vector, &model, workspace.get());
    // Stops when the step or the gradient falls below its 1e-10 tolerance. Running out of
    // iterations returns an error status and ends as NotConverged.
    if (status == GSL_SUCCESS)
        status =
            gsl_multifit_nlinear_driver(MaximumIterations, 1e-10, 1e-10, 0.0, nullptr, nullptr, &info, workspace.get());
    fit.iterations = int(gsl_multifit_nlinear_niter(workspace.get()));

    const gsl_vector *x = gsl_multifit_nlinear_position(workspace.get());
    const double asymptote = gsl_vector_get(x, 0);
    const double amplitude = gsl_vector_get(x, 1);
    const double theta = gsl_vector_get(x, 2);
    double sumOfSquares = 0.0;
    gsl_blas_ddot(
        gsl_multifit_nlinear_residual(workspace.get()), gsl_multifit_nlinear_residual(workspace.get()), &sumOfSquares);
    // A θ at the limit is a product of the clamp rather than of the data, so it counts as a
    // failure even if the solver reports success.
    if (status != GSL_SUCCESS || !std::isfinite(asymptote) || !std::isfinite(amplitude) || !std::isfinite(theta) ||
        std::abs(theta) >= ThetaLimit || !std::isfinite(sumOfSquares)) {
        fit.status = ExponentialFit::Status::NotConverged;
        return fit;
    }

    // Only U∞ takes the mean back; A is a difference of voltages and is unaffected by the shift.
    fit.asymptoteVolts = asymptote + meanVolts;
    fit.amplitudeVolts = amplitude;
    fit.timeConstantDays = std::exp(theta) * span;
    // Three parameters were fitted, so n − 3 degrees of freedom remain: at least 7, given the
    // minimum of 10 points.
    const double variance = sumOfSquares / double(n - ParameterCount);
    fit.residualStandardDeviation = std::sqrt(variance);
    // GSL returns the inverse of JᵀJ, which becomes a covariance once multiplied by the residual
    // variance. Voltages were shifted but not scaled, so the error of U∞ is already in volts.
    gsl_multifit_nlinear_covar(gsl_multifit_nlinear_jac(workspace.get()), 0.0, covariance.get());
    const double asymptoteVariance = gsl_matrix_get(covariance.get(), 0, 0) * variance;
    const double thetaVariance = gsl_matrix_get(covariance.get(), 2, 2) * variance;
    fit.asymptoteStandardError = std::sqrt(std::max(0.0, asymptoteVariance));
    // τ = e^θ·span, so its error is τ times θ's.
    fit.timeConstantStandardError = fit.timeConstantDays * std::sqrt(std::max(0.0, thetaVariance));
    // With the limit at 0.25, τ = 10 days may have a standard error of up to 2.5 days. An
    // Undetermined fit keeps its figures, but usable() is false.
    const bool determined = std::isfinite(fit.timeConstantStandardError) && std::isfinite(fit.asymptoteStandardError) &&
        fit.timeConstantStandardError <= MaximumTimeConstantRelativeError * fit.timeConstantDays;
    fit.status = determined ? ExponentialFit::Status::Converged : ExponentialFit::Status::Undetermined;
    return fit;
}

// Needs the measurements in time order: each run is averaged over neighbours, and a mean of
// scattered times would distort the curve.
ExponentialFit fitExponentialBounded(const QList<Measurement> &sorted, qsizetype maxPoints)
{
    if (maxPoints < MinimumExponentialPoints || sorted.size() <= maxPoints)
        return fitExponential(sorted);
    // Rounded up so that the number of means stays within maxPoints: 4097 readings with a bound of
    // 4096 give runs of 2 and 2049 means.
    const qsizetype run = (sorted.size() + maxPoints - 1) / maxPoints;
    QList<Measurement> means;
    means.reserve(maxPoints);
    for (qsizetype start = 0; start < sorted.size(); start += run) {
        double days = 0.0, volts = 0.0;
        int count = 0;
        for (qsizetype i = start; i < std::min(start + run, sorted.size()); ++i) {
            // Skipped here because a single non-finite reading would make the whole mean
            // non-finite and lose its neighbours too.
            if (!std::isfinite(sorted[i].days) || !std::isfinite(sorted[i].volts))
                continue;
            days += sorted[i].days;
            volts += sorted[i].volts;
            ++count;
        }
        // Divides by the readings actually summed, as the last run may be shorter; a run with none
        // adds no point.
        if (count > 0)
            means.append(Measurement{days / count, volts / count});
    }
    ExponentialFit fit = fitExponential(means);
    // Replaces the number of means, which is what the inner fit counted.
    fit.points = sorted.size();
    // A mean of `run` readings scatters √run times less than one reading.
    fit.residualStandardDeviation *= std::sqrt(double(run));
    return fit;
}
