#pragma once
// What the user does with the two ordinations and their visualisation:
// the protocol the ordination window, the visualisation window and the
// figures of korvane-cli share, without any toolkit.
//
// The interaction owns the ordination (TOrdination) and is the only one
// that changes it: the modes (none, point, sequence), the dimensions on the
// axes, the positions picked in either plot and carried to the other one,
// the frames of a sequence and the one being played, and which predictions
// are due. The windows keep only pixels: they turn the mouse into a score
// position with the scaling they last drew with, hand it to an operation
// here and then do what the operation's OrdinationUpdate asks (repaint,
// write the position edits, close the visualisation). Deliver() estimates
// the predictions that are due and says which pictures to start.
//
// Neither window knows the other: both read this object, the ordination
// window through its operations, the visualisation through Shown(),
// SequenceLabel() and the playing operations.

#include "model/coords.h"
#include "pls/ordination.h"

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace korvane {

enum class OrdinationMode { None, Point, Sequence };

// What an operation changed, for the windows to show.
struct OrdinationUpdate {
    // False when the operation did nothing (wrong mode, invalid dimension):
    // the windows leave everything as it is.
    bool changed = false;
    // The predictions of these blocks (index 0 for block 1) are due: they
    // are estimated by the next Deliver() while their plot is shown.
    std::array<bool, 2> due{};
    // Point mode began: the pick pixels go to the origin pixels.
    bool picksToOrigin = false;
    // A dimension changed: the pick pixel's x (xAxis) or y of each shown
    // plot goes to the origin pixel's.
    std::optional<bool> pickAxisToOrigin;
    // Both modes ended: both buttons up, the edits emptied and hidden, the
    // visualisation closed.
    bool modesEnded = false;
    // The edits and their labels are shown (true) or hidden (false), both
    // with `editText`; nothing when they stay as they are.
    std::optional<bool> editsVisible;
    // New texts of the block-1 and block-2 position edits.
    std::array<std::optional<std::string>, 2> editText;
    // The visualisation's sequence label changed (SequenceLabel()).
    bool sequenceLabel = false;
    // The plot captions depend on the dimensions: write them again.
    bool captions = false;
    // The ordination plots shown must be repainted.
    bool repaint = false;
};

// What Deliver() did.
struct OrdinationDelivery {
    // The visualisation has just been asked for: open it now (it shows both
    // predictions, whichever was due).
    bool openVisualisation = false;
    // The predictions of these blocks were estimated again: start and
    // repaint their pictures, in point or sequence mode (`sequence`).
    std::array<bool, 2> estimated{};
    bool sequence = false;
    // Why the prediction of a block could not be estimated (its pending
    // flag is cleared all the same); empty when it was.
    std::array<std::string, 2> failure;
};

// One step of a playing sequence.
struct OrdinationTick {
    // The sequence has ended (or there is none): stop the timer.
    bool stop = false;
    // The frame now shown (1-based); 0 with `stop`.
    int frame = 0;
};

class OrdinationInteraction {
public:
    // Raises what TOrdination raises for data it cannot show.
    explicit OrdinationInteraction(const OrdinationData& data);
    OrdinationInteraction(const OrdinationInteraction&) = delete;
    OrdinationInteraction& operator=(const OrdinationInteraction&) = delete;

    const TOrdination& Ordination() const { return *ord_; }
    const OrdinationData& Data() const { return ord_->Data(); }
    OrdinationMode Mode() const;
    bool InMode() const { return Mode() != OrdinationMode::None; }
    int XVect() const { return ord_->XVect(); }
    int YVect() const { return ord_->YVect(); }
    Tcoords Pos(int block) const { return ord_->Pos(block); }
    bool Pending(int block) const { return ord_->Pending(block); }
    int FrameCount() const { return ord_->FrameCount(); }

    // --- the ordination window's choices -----------------------------------------

    // The ordination's "Show variables" / "Show shape": a hidden plot gets
    // no prediction, and a position picked in the shape plot is carried to
    // the variables only while they are shown. Both start shown.
    void SetShown(int block, bool shown);
    bool Shown(int block) const { return shown_[Index(block)]; }

    // A new dimension on the abscissa (xAxis) or the ordinate; ignored
    // outside 1..nDims. The positions' coordinate on that axis goes to 0;
    // a sequence is discarded and the modes end; in point mode both
    // predictions of the shown plots are due again.
    OrdinationUpdate SetDimension(bool xAxis, int value, char decimal);

    // The "Point" / "Sequence" buttons pressed down or released. Down: that
    // mode begins (positions at the origin in point mode, a new empty
    // sequence in sequence mode) and the other one ends. Released with the
    // other mode off: both modes end.
    OrdinationUpdate PointsButton(bool down, char decimal);
    OrdinationUpdate SequenceButton(bool down);

    // --- picking ---------------------------------------------------------------------

    // A press in plot `block` at `pos` (point mode only): the pick moves
    // there and is held, so that a press anywhere, not only on the pick,
    // places it and a drag goes on from there.
    OrdinationUpdate Press(int block, Tcoords pos, char decimal);
    // The pick of `block` is held and follows the mouse.
    bool Dragging(int block) const;
    // The held pick moved to `pos`: the prediction follows it and the
    // position is carried to the other plot. Nothing unless Dragging(block).
    OrdinationUpdate DragTo(int block, Tcoords pos, char decimal);
    // Whether a release in `block` moves its pick to the release point (the
    // window then passes that point's position to Release).
    bool ReleaseMovesPick(int block) const;
    // The button released in `block` at `pos` (read only when
    // ReleaseMovesPick). Point mode: the drag ends there and the position is
    // carried across. Sequence mode: the position and its carried
    // counterpart become a new frame.
    OrdinationUpdate Release(int block, Tcoords pos, char decimal);

    // A position typed into the edit of `block`: read as ParsePosition reads
    // it (an EConvertError propagates, with what was read before it kept),
    // then placed as Place does.
    OrdinationUpdate TypePosition(int block, std::string_view text, char decimal);
    // Places `pos` in `block` (in a mode only): the prediction there is due,
    // the position is carried to the other plot and shown in its edit, and
    // in sequence mode it becomes a frame.
    OrdinationUpdate Place(int block, Tcoords pos, char decimal);

    // --- predictions -------------------------------------------------------------------

    // Estimates the due predictions of the shown plots (in a mode only,
    // while the ordination is open). The first time one is due, the
    // visualisation is opened and both become due.
    OrdinationDelivery Deliver();
    bool VisualisationOpen() const { return visOpen_; }

    // --- the visualisation ---------------------------------------------------------------

    // The visualisation's sequence label: " ", or "Seq. #" and the number of
    // frames picked or of the frame being played.
    const std::string& SequenceLabel() const { return seqLabel_; }

    // Play (or Loop) pressed down: the frames are shown from the first one
    // when there is one (true: run the timer). Released: the playing stops.
    bool Play(bool down);
    void Stop();
    bool Playing() const { return playing_; }
    int PlayedFrame() const { return playedFrame_; }
    // The timer's step: the next frame's predictions become the pictures';
    // after the last one the playing stops, or starts over with `loop`.
    OrdinationTick Tick(bool loop);

    // The user closed the visualisation: both modes end (unless the
    // ordination is closing, which closes it).
    OrdinationUpdate VisualisationClosed();
    // The ordination window closes: the playing stops, nothing more is
    // estimated, and the visualisation must close.
    void OrdinationClosing();
    bool Closing() const { return closing_; }

private:
    static std::size_t Index(int block) { return block == 1 ? 0 : 1; }
    static int Other(int block) { return block == 1 ? 2 : 1; }
    void SetPending(int block, bool v) { ord_->SetPending(block, v); }
    // Both modes off, the sequence gone, the drag ended, the playing stopped.
    void EndModes(OrdinationUpdate& u);
    // The button of `mode` (point or sequence) pressed or released.
    OrdinationUpdate ModeButton(OrdinationMode mode, bool down, char decimal);
    void CarryAcross(int block, OrdinationUpdate& u);
    void AddFrame();
    // The position of `block` goes to `pos`; its prediction is due.
    void MoveTo(int block, Tcoords pos);
    void SetSequenceLabel(std::string text, OrdinationUpdate& u);
    void MarkDue(OrdinationUpdate& u) const;
    // The positions in the edits: "%5.3f,%5.3f" and "%7.6f,%7.6f".
    void PositionsOut(OrdinationUpdate& u, char decimal) const;
    // The edits after a pick in `block`.
    void ShowPositions(int block, OrdinationUpdate& u, char decimal) const;

    std::unique_ptr<TOrdination> ord_;
    std::array<bool, 2> shown_{true, true};
    bool dragging_ = false;
    int dragBlock_ = 0;
    bool visOpen_ = false;
    std::string seqLabel_ = " ";
    bool playing_ = false;
    int playedFrame_ = 0;
    bool closing_ = false;
};

} // namespace korvane
