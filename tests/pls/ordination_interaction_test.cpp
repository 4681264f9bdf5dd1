// The protocol of the ordination and its visualisation, without any window:
// picking and dragging, carrying a pick to the other plot, the modes, the
// frames of a sequence and their playing, the dimensions, and closing one
// window while the other plays.
#include "common/test_support.h"
#include "model/ezel_exception.h"
#include "ordination_fixture.h"
#include "pls/ordination_interaction.h"

#include <gtest/gtest.h>

#include <random>

using namespace korvane;
using namespace korvane::test;
using namespace korvane::test::hand_ordination;

namespace {

// The decimal separator for reading and formatting positions. It also decides what stands between
// the coordinates: the origin reads "0,0" with a dot but "0 0" with a comma.
constexpr char kDot = '.';

// The coefficients the ordination shows for `block` are those of its
// prediction at `pos`.
void ExpectShowsPrediction(const OrdinationInteraction& ia, int block, Tcoords pos)
{
    const TOrdination& ord = ia.Ordination();
    // A thin-plate spline has one weight per landmark plus three affine terms, so the pentagon
    // needs 5 + 3 = 8 coefficients.
    Txy expected(ia.Data().Block(block).nLM() + 3);
    ord.CoefficientsAt(block, pos, expected);
    const Txy& shown = *ord.Coeffs(block);
    for (int i = 0; i < expected.n(); ++i) {
        EXPECT_NEAR(shown.data()[i].x, expected.data()[i].x, 1e-12) << i;
        EXPECT_NEAR(shown.data()[i].y, expected.data()[i].y, 1e-12) << i;
    }
}

// The positions carried across agree to rounding.
void ExpectCarried(Tcoords from1, Tcoords to2, const OrdinationInteraction& ia)
{
    // The check runs from block 1 to block 2 even when the pick was made in block 2. In that case
    // it tests the round trip, which is why it allows a tolerance that grows with the size of the
    // coordinate.
    const Tcoords c = CarryToBlock2(ia.Data(), from1, ia.XVect(), ia.YVect());
    EXPECT_NEAR(c.x, to2.x, 1e-12 * (1 + std::abs(c.x)));
    EXPECT_NEAR(c.y, to2.y, 1e-12 * (1 + std::abs(c.y)));
}

// Point mode with the visualisation open and both predictions shown.
void OpenPointMode(OrdinationInteraction& ia)
{
    // Delivering here also clears the two predictions that the button made due, so a test that
    // calls this starts with nothing pending. A failed ASSERT leaves only this helper, not the
    // calling test.
    ia.PointsButton(true, kDot);
    const OrdinationDelivery d = ia.Deliver();
    ASSERT_TRUE(d.openVisualisation);
}

// A fresh interaction on the hand-made analysis.
class OrdinationProtocol : public ::testing::Test {
protected:
    // Must stay declared before ia, which is constructed from f.data; members are initialised in
    // declaration order. GoogleTest builds a new pair for each test, so no mode or frame carries
    // over.
    const Fixture f;
    OrdinationInteraction ia{f.data};
};

} // namespace

TEST_F(OrdinationProtocol, StartsWithoutAModeOnTheFirstTwoDimensions)
{
    EXPECT_EQ(ia.Mode(), OrdinationMode::None);
    EXPECT_EQ(ia.XVect(), 1);
    EXPECT_EQ(ia.YVect(), 2);
    EXPECT_TRUE(ia.Shown(1) && ia.Shown(2));
    EXPECT_FALSE(ia.VisualisationOpen());
    // Without frames the label is a single space, not an empty string.
    EXPECT_EQ(ia.SequenceLabel(), " ");
}

TEST_F(OrdinationProtocol, PointModeStartsAtTheOriginAndOpensTheVisualisationWithBothPredictions)
{
    const OrdinationUpdate u = ia.PointsButton(true, kDot);
    EXPECT_TRUE(u.changed && u.picksToOrigin && u.repaint);
    // Comparing with an engaged optional tells "show the edits" apart from an update that says
    // nothing about them.
    EXPECT_EQ(u.editsVisible, std::optional<bool>(true));
    EXPECT_EQ(u.editText[0], std::optional<std::string>("0,0"));
    EXPECT_EQ(ia.PointsButton(true, ',').editText[1], std::optional<std::string>("0 0"));
    // Index 0 stands for block 1 and index 1 for block 2, whereas the methods number the blocks
    // from 1.
    EXPECT_EQ(u.due, (std::array<bool, 2>{true, true}));
    EXPECT_EQ(ia.Pos(1), Tcoords{});

    // The button only marks work as due; Deliver carries it out and reports what it did. Pending
    // is therefore checked after this call.
    const OrdinationDelivery d = ia.Deliver();
    EXPECT_TRUE(d.openVisualisation);
    EXPECT_FALSE(d.sequence);
    EXPECT_EQ(d.estimated, (std::array<bool, 2>{true, true}));
    EXPECT_FALSE(ia.Pending(1) || ia.Pending(2));
    // At the origin: the consensus itself and a zero profile.
    ExpectShowsPrediction(ia, 2, Tcoords{});
    for (int k = 1; k <= 3; ++k)
        EXPECT_EQ(ia.Ordination().EstimatedVi().geti(k), 0.0);
    // Open once: nothing more is due.
    EXPECT_FALSE(ia.Deliver().openVisualisation);
}

TEST_F(OrdinationProtocol, DraggingThePickPredictsWhereItIsAndCarriesItAcross)
{
    OpenPointMode(ia);
    // Pressing exactly where the pick already is starts a drag without moving it, so the changes
    // checked below come from DragTo alone.
    ia.Press(2, ia.Pos(2), kDot);
    ASSERT_TRUE(ia.Dragging(2));
    EXPECT_FALSE(ia.Dragging(1));

    const Tcoords pos{0.3, -0.2};
    const OrdinationUpdate u = ia.DragTo(2, pos, kDot);
    EXPECT_TRUE(u.changed && u.repaint);
    EXPECT_EQ(u.due, (std::array<bool, 2>{true, true}));
    EXPECT_EQ(ia.Pos(2), pos);
    // Exact equality is possible because the expected value comes from the carrying function
    // itself, with the same arguments.
    EXPECT_EQ(ia.Pos(1), CarryToBlock1(f.data, pos, 1, 2));
    // Each plot has its own number format: 5, 3 for block 1 and 7, 6 for block 2.
    EXPECT_EQ(u.editText[0], FormatPosition(ia.Pos(1), 5, 3, kDot));
    EXPECT_EQ(u.editText[1], FormatPosition(pos, 7, 6, kDot));

    const OrdinationDelivery d = ia.Deliver();
    EXPECT_FALSE(d.openVisualisation);
    EXPECT_EQ(d.estimated, (std::array<bool, 2>{true, true}));
    // Compares landmarks rather than coefficients, against a prediction that does not go through
    // the ordination's own code for it.
    ExpectPoints(Images(f, *ia.Ordination().Coeffs(2)), f.Expected(pos, 1, 2, false), 1e-12);

    // The release ends the drag where it is.
    const Tcoords end{0.1, 0.05};
    // Asked before Release, since Release ends the drag that this answer depends on in point mode.
    ASSERT_TRUE(ia.ReleaseMovesPick(2));
    const OrdinationUpdate r = ia.Release(2, end, kDot);
    EXPECT_TRUE(r.changed && r.sequenceLabel);
    EXPECT_EQ(ia.SequenceLabel(), " ");
    EXPECT_FALSE(ia.Dragging(2));
    EXPECT_EQ(ia.Pos(2), end);
    ExpectCarried(ia.Pos(1), end, ia);
}

TEST_F(OrdinationProtocol, APressAnywhereMovesThePickThereAndDragsFromThere)
{
    OpenPointMode(ia);
    const Tcoords at{0.5, 0.5};
    // The pick is at the origin here, so this press has to move it to (0.5, 0.5) at once, before
    // any drag.
    const OrdinationUpdate p = ia.Press(1, at, kDot);
    EXPECT_TRUE(p.changed && p.repaint);
    EXPECT_TRUE(ia.Dragging(1));
    EXPECT_EQ(ia.Pos(1), at);
    ExpectCarried(at, ia.Pos(2), ia);
    // The drag goes on from there, and the release ends it.
    ASSERT_TRUE(ia.DragTo(1, {0.4, 0.3}, kDot).changed);
    ASSERT_TRUE(ia.ReleaseMovesPick(1));
    ia.Release(1, {0.4, 0.3}, kDot);
    EXPECT_FALSE(ia.Dragging(1));
    EXPECT_EQ(ia.Pos(1), (Tcoords{0.4, 0.3}));
    // Outside point mode a press moves nothing.
    ia.PointsButton(false, kDot);
    EXPECT_FALSE(ia.Press(1, {0.1, 0.1}, kDot).changed);
    EXPECT_FALSE(ia.Dragging(1));
}

TEST_F(OrdinationProtocol, HiddenVariablesDoNotFollowTheShapePlot)
{
    OpenPointMode(ia);
    ia.SetShown(1, false);
    ia.Press(2, ia.Pos(2), kDot);
    ia.DragTo(2, {0.2, 0.1}, kDot);
    // Block 2 went to (0.2, 0.1), but the hidden block 1 keeps its old position and gets no
    // prediction to make. The other direction, tested next, is not symmetric.
    EXPECT_EQ(ia.Pos(1), Tcoords{});
    EXPECT_FALSE(ia.Pending(1));
    // A pick in the variables plot always reaches the shape plot.
    ia.SetShown(1, true);
    ia.SetShown(2, false);
    ia.Press(1, ia.Pos(1), kDot);
    ia.DragTo(1, {0.4, -0.4}, kDot);
    ExpectCarried({0.4, -0.4}, ia.Pos(2), ia);
    // A hidden plot's prediction waits until it is shown again.
    EXPECT_EQ(ia.Deliver().estimated, (std::array<bool, 2>{true, false}));
    EXPECT_TRUE(ia.Pending(2));
    ia.SetShown(2, true);
    // Block 1 was already estimated by the previous delivery, so showing block 2 again brings only
    // the waiting prediction.
    EXPECT_EQ(ia.Deliver().estimated, (std::array<bool, 2>{false, true}));
}

TEST_F(OrdinationProtocol, ModesReplaceEachOtherAndEndWhenTheirButtonIsReleased)
{
    // One button event and the state expected after it. The steps run in order on the same
    // interaction, so each row starts from the mode the previous row left.
    struct Step {
        const char* what;
        bool points; // else the sequence button
        bool down;
        OrdinationMode after;
        bool ended;
    };
    // Releasing a button ends a mode only if that mode is the current one. Pressing the other
    // button switches directly, and modesEnded stays false because a mode is still active.
    const Step steps[] = {
        {"sequence down", false, true, OrdinationMode::Sequence, false},
        {"point down", true, true, OrdinationMode::Point, false},
        {"sequence released while in point mode", false, false, OrdinationMode::Point, false},
        {"point released", true, false, OrdinationMode::None, true},
        {"sequence down again", false, true, OrdinationMode::Sequence, false},
        {"point released while in sequence mode", true, false, OrdinationMode::Sequence, false},
        {"sequence released", false, false, OrdinationMode::None, true},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        // Delivers what the previous step made due, so the visualisation is open when a mode ends
        // and its closing can be checked.
        ia.Deliver();
        const OrdinationUpdate u = s.points ? ia.PointsButton(s.down, kDot) : ia.SequenceButton(s.down);
        EXPECT_EQ(ia.Mode(), s.after);
        EXPECT_EQ(u.modesEnded, s.ended);
        // The sequence object exists exactly while sequence mode is on, so leaving the mode also
        // discards its frames.
        EXPECT_EQ(ia.Ordination().Sequence() != nullptr, s.after == OrdinationMode::Sequence);
        if (s.ended) {
            EXPECT_FALSE(ia.VisualisationOpen());
            EXPECT_EQ(u.editsVisible, std::optional<bool>(false));
            EXPECT_FALSE(ia.Pending(1) || ia.Pending(2));
        }
    }
}

TEST_F(OrdinationProtocol, EveryPickInSequenceModeAddsAFrameThatPlaysBack)
{
    ia.SequenceButton(true);
    const OrdinationDelivery opened = ia.Deliver();
    EXPECT_TRUE(opened.openVisualisation && opened.sequence);
    // No frame yet: the consensus undeformed.
    ExpectShowsPrediction(ia, 2, Tcoords{});

    // Sequence mode needs no press first: a release alone places the pick and adds a frame.
    ASSERT_TRUE(ia.ReleaseMovesPick(2));
    OrdinationUpdate u = ia.Release(2, {0.2, 0.1}, kDot);
    EXPECT_EQ(ia.SequenceLabel(), "Seq. #1");
    EXPECT_EQ(u.editText[1], FormatPosition({0.2, 0.1}, 7, 6, kDot));
    u = ia.Release(1, {-0.5, 0.25}, kDot);
    // A frame picked in the variables plot shows other decimals.
    EXPECT_EQ(u.editText[0], FormatPosition({-0.5, 0.25}, 5, 4, kDot));
    EXPECT_EQ(u.editText[1], FormatPosition(ia.Pos(2), 7, 5, kDot));
    u = ia.TypePosition(2, "0.02,-0.01", kDot);
    EXPECT_EQ(u.editText[0], FormatPosition(ia.Pos(1), 5, 3, kDot));
    // The field that was typed in gets no new text; only the other plot's field is rewritten with
    // the carried position.
    EXPECT_FALSE(u.editText[1]);
    ASSERT_EQ(ia.FrameCount(), 3);
    EXPECT_EQ(ia.SequenceLabel(), "Seq. #3");
    EXPECT_EQ(ia.Deliver().estimated, (std::array<bool, 2>{true, true}));
    ExpectShowsPrediction(ia, 2, {0.02, -0.01});

    // The frames as block 2 positions. The second was picked in block 1, so it has to be carried
    // across before it can be compared.
    const Tcoords frames[] = {{0.2, 0.1}, CarryToBlock2(f.data, {-0.5, 0.25}, 1, 2), {0.02, -0.01}};
    ASSERT_TRUE(ia.Play(true));
    for (int pass = 0; pass < 2; ++pass) {
        for (int frame = 1; frame <= 3; ++frame) {
            // The flag passed with the tick that shows the last frame decides whether playing goes
            // on. Tick 3 passes true, so tick 4 shows frame 1 although it passes false itself;
            // tick 6 shows frame 3 with false, so tick 7 stops.
            const OrdinationTick t = ia.Tick(pass == 0);
            ASSERT_FALSE(t.stop);
            EXPECT_EQ(t.frame, frame);
            EXPECT_EQ(ia.SequenceLabel(), "Seq. #" + std::to_string(frame));
            ExpectShowsPrediction(ia, 2, frames[frame - 1]);
        }
    }
    // The second pass did not loop: the next tick stops on the last frame.
    EXPECT_TRUE(ia.Tick(false).stop);
    EXPECT_FALSE(ia.Playing());
    // Stopping leaves the last frame as the played one instead of going back to the first.
    EXPECT_EQ(ia.PlayedFrame(), 3);
}

TEST_F(OrdinationProtocol, PlayingNeedsAFrame)
{
    ia.SequenceButton(true);
    // Play returns whether the sequence now plays, so it is false both without frames and when
    // asked to stop.
    EXPECT_FALSE(ia.Play(true));
    EXPECT_TRUE(ia.Tick(true).stop);
    ia.Place(2, {0.1, 0.1}, kDot);
    EXPECT_TRUE(ia.Play(true));
    EXPECT_FALSE(ia.Play(false));
    EXPECT_TRUE(ia.Tick(true).stop);
}

TEST_F(OrdinationProtocol, ATypedPositionThatDoesNotReadKeepsWhatWasReadAndAddsNoFrame)
{
    ia.SequenceButton(true);
    ia.Deliver();
    // The first number is read and stored before the second one fails, so x becomes 0.25. The
    // exception comes before a frame is added.
    EXPECT_THROW(ia.TypePosition(2, "0.25,abc", kDot), EConvertError);
    EXPECT_EQ(ia.Pos(2).x, 0.25);
    EXPECT_EQ(ia.FrameCount(), 0);
    // Without a mode a typed position is not taken.
    ia.SequenceButton(false);
    EXPECT_FALSE(ia.TypePosition(2, "0.1,0.1", kDot).changed);
}

TEST_F(OrdinationProtocol, ANewDimensionResetsThatCoordinateAndEndsASequence)
{
    // The analysis has two dimensions, numbered from 1, so 3 and 0 both lie outside the range and
    // are ignored.
    EXPECT_FALSE(ia.SetDimension(true, 3, kDot).changed);
    EXPECT_FALSE(ia.SetDimension(false, 0, kDot).changed);

    OpenPointMode(ia);
    ia.Place(2, {0.3, -0.2}, kDot);
    ia.Deliver();
    // Both axes on dimension 2: one-dimensional, no second coordinate.
    OrdinationUpdate u = ia.SetDimension(true, 2, kDot);
    EXPECT_TRUE(u.changed && u.captions);
    // True names the abscissa, the axis whose dimension changed; the change to the ordinate below
    // gives false.
    EXPECT_EQ(u.pickAxisToOrigin, std::optional<bool>(true));
    EXPECT_TRUE(ia.Ordination().OneDimensional());
    // The abscissa restarts at 0 because it now means another dimension, and the ordinate is 0
    // because both axes coincide. Hence (0.3, -0.2) becomes the origin.
    EXPECT_EQ(ia.Pos(2), Tcoords{});
    EXPECT_EQ(u.due, (std::array<bool, 2>{true, true}));
    EXPECT_EQ(u.editText[1], FormatPosition(Tcoords{}, 7, 6, kDot));
    EXPECT_EQ(ia.Mode(), OrdinationMode::Point);
    ia.Place(2, {0.3, 0.4}, kDot);
    // While both axes share a dimension the second coordinate is dropped: (0.3, 0.4) is stored as
    // (0.3, 0).
    EXPECT_EQ(ia.Pos(2), (Tcoords{0.3, 0.0}));
    EXPECT_EQ(ia.Pos(1).y, 0.0);
    ia.Deliver();
    ExpectShowsPrediction(ia, 2, {0.3, 0.0});

    // Dimension 1 on the ordinate: two dimensions again, y from 0.
    u = ia.SetDimension(false, 1, kDot);
    EXPECT_EQ(u.pickAxisToOrigin, std::optional<bool>(false));
    EXPECT_FALSE(ia.Ordination().OneDimensional());
    // Only the changed axis restarts, so the abscissa keeps its 0.3.
    EXPECT_EQ(ia.Pos(2), (Tcoords{0.3, 0.0}));
    ia.Place(2, {0.3, 0.4}, kDot);
    EXPECT_EQ(ia.Pos(2), (Tcoords{0.3, 0.4}));
    ia.Deliver();
    ExpectShowsPrediction(ia, 2, {0.3, 0.4});

    ia.SequenceButton(true);
    ia.Deliver();
    ia.Place(1, {0.1, 0.0}, kDot);
    ASSERT_EQ(ia.FrameCount(), 1);
    // Unlike point mode above, a sequence does not survive a new dimension: mode and frames go,
    // and with no mode left no prediction is due.
    u = ia.SetDimension(true, 1, kDot);
    EXPECT_TRUE(u.modesEnded);
    EXPECT_EQ(ia.Mode(), OrdinationMode::None);
    EXPECT_EQ(ia.FrameCount(), 0);
    EXPECT_EQ(u.due, (std::array<bool, 2>{false, false}));
}

TEST_F(OrdinationProtocol, ClosingTheOrdinationStopsTheSequenceThatPlays)
{
    ia.SequenceButton(true);
    ia.Deliver();
    ia.Place(2, {0.1, 0.1}, kDot);
    ia.Place(2, {0.2, 0.0}, kDot);
    ASSERT_TRUE(ia.Play(true));
    ASSERT_FALSE(ia.Tick(true).stop);
    // Closes in the middle of playing, after one tick of two frames, so there is a running
    // sequence to stop.
    ia.OrdinationClosing();
    EXPECT_FALSE(ia.Playing());
    EXPECT_TRUE(ia.Tick(true).stop);
    // Nothing more is taken or estimated, and the visualisation's own
    // closing then ends nothing.
    EXPECT_FALSE(ia.Place(2, {0.3, 0.3}, kDot).changed);
    EXPECT_FALSE(ia.PointsButton(true, kDot).changed);
    EXPECT_FALSE(ia.Deliver().openVisualisation);
    EXPECT_FALSE(ia.VisualisationClosed().changed);
    // The two frames are still there, in contrast to closing the visualisation, which drops them.
    EXPECT_EQ(ia.FrameCount(), 2);
}

TEST_F(OrdinationProtocol, ClosingTheVisualisationWhileItPlaysEndsBothModes)
{
    ia.SequenceButton(true);
    ia.Deliver();
    ia.Place(1, {0.5, 0.5}, kDot);
    ASSERT_TRUE(ia.Play(true));
    ia.Tick(true);
    // Ends the mode as releasing its button does, and has to stop the playing as well, since the
    // frames being played are discarded.
    const OrdinationUpdate u = ia.VisualisationClosed();
    EXPECT_TRUE(u.changed && u.modesEnded && u.repaint);
    EXPECT_EQ(ia.Mode(), OrdinationMode::None);
    EXPECT_FALSE(ia.Playing());
    EXPECT_TRUE(ia.Tick(true).stop);
    EXPECT_EQ(ia.FrameCount(), 0);
    // The ordination goes on: point mode opens a new visualisation.
    ia.PointsButton(true, kDot);
    EXPECT_TRUE(ia.Deliver().openVisualisation);
}

// Random sequences of what a user may do, in any order; after every step
// the rules that tie the modes, the frames, the drag, the playing and the
// positions together hold.
TEST_F(OrdinationProtocol, RandomOperationSequencesKeepTheProtocolConsistent)
{
    // The seed is printed and attached to each failure, so that a failing run can be repeated.
    const std::uint64_t seed = TestSeedOr(29);
    SCOPED_TRACE(SeedNoteFor(seed));
    std::printf("OrdinationInteraction random sequences: %s\n", SeedNoteFor(seed).c_str());
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> coord(-0.6, 0.6);
    for (int round = 0; round < 40; ++round) {
        // A new interaction for each round, so a closing in one round does not silence the rest.
        // They all read the same analysis, which the fixture owns.
        OrdinationInteraction user(f.data);
        bool closed = false;
        for (int step = 0; step < 60; ++step) {
            const int block = 1 + static_cast<int>(rng() % 2);
            const Tcoords pos{coord(rng), coord(rng)};
            // Values 12 and 13 fall to the default case, giving steps in which only the delivery
            // happens.
            const int op = static_cast<int>(rng() % 14);
            SCOPED_TRACE("round " + std::to_string(round) + " step " + std::to_string(step) + " op " +
                         std::to_string(op) + " block " + std::to_string(block));
            const int framesBefore = user.FrameCount();
            const OrdinationMode modeBefore = user.Mode();
            OrdinationUpdate u;
            switch (op) {
            // Down in two of three draws, so that the run spends more time inside a mode than
            // outside.
            case 0: u = user.PointsButton(rng() % 3 != 0, kDot); break;
            case 1: u = user.SequenceButton(rng() % 3 != 0); break;
            case 2: u = user.Press(block, pos, kDot); break;
            case 3: u = user.DragTo(block, pos, kDot); break;
            case 4: u = user.Release(block, pos, kDot); break;
            // Draws 0 to 3, so the invalid dimensions 0 and 3 are tried along with 1 and 2.
            case 5: u = user.Place(block, pos, kDot); break;
            case 6: u = user.TypePosition(block, FormatPosition(pos, 5, 3, kDot), kDot); break;
            case 7: u = user.SetDimension(rng() % 2 == 0, static_cast<int>(rng() % 4), kDot); break;
            case 8: user.Play(rng() % 4 != 0); break;
            case 9: {
                const OrdinationTick t = user.Tick(rng() % 2 == 0);
                if (!t.stop) {
                    EXPECT_GE(t.frame, 1);
                    EXPECT_LE(t.frame, user.FrameCount());
                }
                break;
            }
            case 10: u = user.VisualisationClosed(); break;
            case 11:
                // Closing is final for a round, so it is kept rare: 1/14 * 1/8 = 1/112 per step,
                // which leaves about six rounds in ten open through all 60 steps.
                if (rng() % 8 == 0) {
                    user.OrdinationClosing();
                    closed = true;
                }
                break;
            default: break;
            }
            // Delivering after each step opens a due visualisation and brings the predictions up
            // to date; the checks on Pending and on the shown coefficients below rely on it.
            const OrdinationDelivery d = user.Deliver();
            for (const std::string& failure : d.failure)
                EXPECT_EQ(failure, "");

            const OrdinationMode mode = user.Mode();
            EXPECT_EQ(user.Ordination().Sequence() != nullptr, mode == OrdinationMode::Sequence);
            if (mode != OrdinationMode::Sequence) {
                EXPECT_EQ(user.FrameCount(), 0);
            }
            // A frame is added by one pick or one typed position at a time.
            if (mode == OrdinationMode::Sequence && modeBefore == OrdinationMode::Sequence) {
                // Only an upper bound, and only for steps that begin and end in sequence mode, as
                // entering or leaving it changes the count by other rules.
                EXPECT_LE(user.FrameCount() - framesBefore, 1);
            }
            for (int b : {1, 2}) {
                if (user.Dragging(b)) {
                    // Holds in one direction only: point mode without a drag is normal.
                    EXPECT_EQ(mode, OrdinationMode::Point);
                }
            }
            if (user.VisualisationOpen()) {
                // An open visualisation needs a mode, so ending the mode must close it.
                EXPECT_NE(mode, OrdinationMode::None);
            }
            if (mode == OrdinationMode::None) {
                EXPECT_FALSE(user.Pending(1) || user.Pending(2));
                EXPECT_FALSE(user.Playing());
            }
            if (user.Ordination().OneDimensional()) {
                for (int b : {1, 2})
                    EXPECT_EQ(user.Pos(b).y, 0.0);
            }
            // Checked from the closing step itself onwards. Operations that return no update leave
            // u as constructed, which counts as unchanged; the position rules below are skipped.
            if (closed) {
                EXPECT_FALSE(u.changed);
                EXPECT_FALSE(user.Playing());
                continue;
            }
            // Both plots are shown: each position is the other one carried
            // across, and what is shown is the prediction there.
            if (mode == OrdinationMode::Point) {
                // Holds at every point mode step because no operation here hides a plot; with
                // block 1 hidden, a pick in block 2 would leave the positions apart.
                ExpectCarried(user.Pos(1), user.Pos(2), user);
                EXPECT_FALSE(user.Pending(1) || user.Pending(2));
                ExpectShowsPrediction(user, 2, user.Pos(2));
            }
        }
    }
}
