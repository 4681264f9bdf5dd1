#pragma once
// The analysis mode and the options of the PLS command.

namespace korvane {

// What block 1 holds. The numbers are those of earlier versions' settings.
enum class TAnalysisMode {
    VarShape = 0,   // block 1: measured variables; block 2: shape
    ShapeShape = 1, // block 1: shape dataset 1; block 2: shape dataset 2
    Within = 2,     // blocks of the landmarks of one configuration, superimposed together
};

struct PlsOptions {
    TAnalysisMode mode = TAnalysisMode::VarShape;
    // Divide the variables (Var/Shape block 1) by their standard deviations.
    bool standardizeVariables = true;
    // Divide the partial-warp scores by their standard deviations (both
    // blocks in Shape/Shape).
    bool standardizePartialWarps = false;
    // Only named by the report: the uniform columns are in the weight
    // matrices already when included.
    bool includeUniform = true;
    // Adds the covariances of all columns, the combined score correlations
    // and the residual covariances to the report.
    bool detailedListing = false;
    // Only named by the report: the exponent the weight matrices were built with.
    double alpha = 0.0;

    bool ShapeShape() const { return mode == TAnalysisMode::ShapeShape; }
};

} // namespace korvane
