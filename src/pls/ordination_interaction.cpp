/*
 * Keeps the picking, dragging, typing, estimating and playback state of two linked plots on top of
 * one TOrdination. A pick sets the position in its own plot, carries it to the other one and
 * raises pending flags, and MarkDue then copies those flags into the OrdinationUpdate handed back.
 * The caller acts on that update, and Deliver() later estimates the blocks that are both pending
 * and shown, opening the visualisation first if needed. The mode is read from the ordination each
 * time, while the drag, label, playback and open-window state lives in members here. Once
 * OrdinationClosing() has run, every operation that returns an OrdinationUpdate leaves it
 * unchanged, and nothing here lifts that state.
 */
#include "pls/ordination_interaction.h"

#include <exception>

namespace korvane {

OrdinationInteraction::OrdinationInteraction(const OrdinationData& data)
    : ord_(std::make_unique<TOrdination>(data))
{
}

OrdinationMode OrdinationInteraction::Mode() const
{
    if (ord_->VisPoint())
        return OrdinationMode::Point;
    if (ord_->VisSeq())
        return OrdinationMode::Sequence;
    return OrdinationMode::None;
}

void OrdinationInteraction::SetShown(int block, bool shown) { shown_[Index(block)] = shown; }

// --- helpers --------------------------------------------------------------------------------

void OrdinationInteraction::MarkDue(OrdinationUpdate& u) const
{
    // A snapshot of the flags, hidden plots included, so it has to come after the last SetPending
    // of an operation.
    u.due = {Pending(1), Pending(2)};
}

void OrdinationInteraction::EndModes(OrdinationUpdate& u)
{
    dragging_ = false;
    playing_ = false;
    ord_->EndModes();
    // The window closes the visualisation on this update.
    visOpen_ = false;
    u.modesEnded = true;
    u.editsVisible = false;
    // Empty strings are real new texts that clear both edits; an unset optional would leave them
    // as they are.
    u.editText = {std::string(), std::string()};
}

void OrdinationInteraction::CarryAcross(int block, OrdinationUpdate& u)
{
    // The variables follow a position picked in the shape plot only while
    // they are shown.
    if (block == 2 && !Shown(1))
        return;
    // The carry reads the position stored for `block`, so callers store the new one first. Only
    // the shape-to-variables direction depends on what is shown; a pick in block 1 is carried even
    // while block 2 is hidden.
    ord_->CarryFrom(block);
    SetPending(Other(block), true);
    (void)u;
}

void OrdinationInteraction::AddFrame() { ord_->AddFrame(); }

void OrdinationInteraction::MoveTo(int block, Tcoords pos)
{
    // A one-dimensional plot has no second coordinate.
    if (ord_->OneDimensional())
        pos.y = 0;
    ord_->SetPos(block, pos);
    SetPending(block, true);
}

void OrdinationInteraction::SetSequenceLabel(std::string text, OrdinationUpdate& u)
{
    // The label belongs to the visualisation; a closed one shows " " when
    // it opens.
    if (!visOpen_)
        return;
    // With the visualisation closed the text is dropped, not kept for later. The first frame of a
    // sequence thus sets no "Seq. #1": Deliver() then opens the window with " ", and the second
    // pick gives "Seq. #2".
    seqLabel_ = std::move(text);
    u.sequenceLabel = true;
}

void OrdinationInteraction::PositionsOut(OrdinationUpdate& u, char decimal) const
{
    u.editText[0] = FormatPosition(ord_->VarPos(), 5, 3, decimal);
    u.editText[1] = FormatPosition(ord_->ShapePos(), 7, 6, decimal);
}

void OrdinationInteraction::ShowPositions(int block, OrdinationUpdate& u, char decimal) const
{
    // A frame picked in the variables plot is shown with one more decimal of
    // the variables and one less of the shape.
    if (Mode() == OrdinationMode::Sequence && block == 1) {
        u.editText[0] = FormatPosition(ord_->VarPos(), 5, 4, decimal);
        u.editText[1] = FormatPosition(ord_->ShapePos(), 7, 5, decimal);
        return;
    }
    PositionsOut(u, decimal);
}

// --- dimensions and modes ------------------------------------------------------------------

OrdinationUpdate OrdinationInteraction::SetDimension(bool xAxis, int value, char decimal)
{
    OrdinationUpdate u;
    if (closing_ || !ord_->ValidDimension(value))
        return u;
    u.changed = true;
    ord_->SetDimension(xAxis, value);
    u.pickAxisToOrigin = xAxis;
    for (int block : {1, 2}) {
        if (!Shown(block))
            continue;
        Tcoords pos = Pos(block);
        (xAxis ? pos.x : pos.y) = 0;
        // A one-dimensional plot has no second coordinate.
        if (ord_->OneDimensional())
            pos.y = 0;
        // Stored directly and not through MoveTo, which would mark the prediction due whatever the
        // mode; the flags are settled below.
        ord_->SetPos(block, pos);
    }
    // The frames were picked on other dimensions.
    if (Mode() == OrdinationMode::Sequence)
        EndModes(u);
    // Read after EndModes, so a sequence that has just been discarded counts as no mode and the
    // shown plots' flags are cleared instead of raised.
    const bool point = Mode() == OrdinationMode::Point;
    for (int block : {1, 2})
        if (Shown(block))
            SetPending(block, point);
    if (point)
        PositionsOut(u, decimal);
    u.captions = true;
    u.repaint = true;
    MarkDue(u);
    return u;
}

OrdinationUpdate OrdinationInteraction::PointsButton(bool down, char decimal)
{
    return ModeButton(OrdinationMode::Point, down, decimal);
}

OrdinationUpdate OrdinationInteraction::SequenceButton(bool down)
{
    // The decimal character is only read when point mode starts, so any value serves here.
    return ModeButton(OrdinationMode::Sequence, down, '.');
}

OrdinationUpdate OrdinationInteraction::ModeButton(OrdinationMode mode, bool down, char decimal)
{
    OrdinationUpdate u;
    if (closing_)
        return u;
    u.changed = true;
    // Releasing one button while the other mode is on must not end anything: when Sequence is
    // pressed and the Point button then comes up, Mode() is already Sequence and the modes stay.
    const bool point = mode == OrdinationMode::Point;
    if (down) {
        std::string text;
        if (point) {
            ord_->StartPointMode();
            u.picksToOrigin = true;
            // "0,0", or "0 0" where the comma is the decimal character.
            text = decimal == ',' ? "0 0" : "0,0";
        } else {
            ord_->StartSequenceMode();
        }
        u.editsVisible = true;
        u.editText = {text, text};
        SetSequenceLabel(" ", u);
    } else if (Mode() != (point ? OrdinationMode::Sequence : OrdinationMode::Point)) {
        // Both buttons up.
        EndModes(u);
    }
    u.captions = true;
    u.repaint = true;
    MarkDue(u);
    return u;
}

// --- picking -----------------------------------------------------------------------------------

OrdinationUpdate OrdinationInteraction::Press(int block, Tcoords pos, char decimal)
{
    if (closing_ || Mode() != OrdinationMode::Point)
        return {};
    // The drag has to be recorded before DragTo, which does nothing unless Dragging(block) holds.
    dragging_ = true;
    dragBlock_ = block;
    return DragTo(block, pos, decimal);
}

bool OrdinationInteraction::Dragging(int block) const
{
    return dragging_ && block == dragBlock_ && Mode() == OrdinationMode::Point;
}

OrdinationUpdate OrdinationInteraction::DragTo(int block, Tcoords pos, char decimal)
{
    OrdinationUpdate u;
    if (closing_ || !Dragging(block))
        return u;
    u.changed = true;
    // The prediction follows the pick while it is dragged.
    MoveTo(block, pos);
    // Comes after MoveTo, which stores the position being carried, and before ShowPositions, which
    // prints both.
    CarryAcross(block, u);
    ShowPositions(block, u, decimal);
    u.repaint = true;
    MarkDue(u);
    return u;
}

bool OrdinationInteraction::ReleaseMovesPick(int block) const
{
    return Dragging(block) || Mode() == OrdinationMode::Sequence;
}

OrdinationUpdate OrdinationInteraction::Release(int block, Tcoords pos, char decimal)
{
    OrdinationUpdate u;
    if (closing_)
        return u;
    // Needed here because the sequence branch stores `pos` without going through MoveTo.
    if (ord_->OneDimensional())
        pos.y = 0;
    const OrdinationMode mode = Mode();
    if (mode == OrdinationMode::Point) {
        SetSequenceLabel(" ", u);
        if (Dragging(block))
            MoveTo(block, pos);
        // Cleared only after the Dragging test above, which would otherwise fail and lose the
        // release point. Without a held pick, the position already stored is carried.
        dragging_ = false;
        CarryAcross(block, u);
        ShowPositions(block, u, decimal);
    } else if (mode == OrdinationMode::Sequence) {
        // Every release adds a frame.
        ord_->SetPos(block, pos);
        // Carried without CarryAcross's test for hidden variables, so that the frame added next
        // holds a matching pair of positions.
        ord_->CarryFrom(block);
        AddFrame();
        // Counted after AddFrame, so the label includes the new frame.
        SetSequenceLabel("Seq. #" + std::to_string(FrameCount()), u);
        SetPending(1, true);
        SetPending(2, true);
        ShowPositions(block, u, decimal);
    } else {
        return u;
    }
    u.changed = true;
    u.repaint = true;
    MarkDue(u);
    return u;
}

OrdinationUpdate OrdinationInteraction::TypePosition(int block, std::string_view text, char decimal)
{
    if (closing_ || !InMode())
        return {};
    // Parsing starts from the current position, so a coordinate that is not read keeps its old
    // value.
    Tcoords pos = Pos(block);
    try {
        ParsePosition(text, decimal, ord_->OneDimensional(), pos);
    } catch (...) {
        // What was read before the failure stays.
        ord_->SetPos(block, pos);
        // The original exception goes on to the caller. On this path nothing is carried, marked
        // due or added as a frame.
        throw;
    }
    return Place(block, pos, decimal);
}

OrdinationUpdate OrdinationInteraction::Place(int block, Tcoords pos, char decimal)
{
    OrdinationUpdate u;
    if (closing_ || !InMode())
        return u;
    u.changed = true;
    MoveTo(block, pos);
    // Unlike a drag, a placed position is carried even from the shape plot to hidden variables.
    ord_->CarryFrom(block);
    // The edit typed into keeps its text; the other one shows the carried
    // position.
    const int other = Other(block);
    u.editText[Index(other)] =
        other == 1 ? FormatPosition(ord_->VarPos(), 5, 3, decimal) : FormatPosition(ord_->ShapePos(), 7, 6, decimal);
    if (Mode() == OrdinationMode::Sequence) {
        AddFrame();
        SetSequenceLabel("Seq. #" + std::to_string(FrameCount()), u);
    }
    SetPending(other, true);
    u.repaint = true;
    MarkDue(u);
    return u;
}

// --- predictions ---------------------------------------------------------------------------------

OrdinationDelivery OrdinationInteraction::Deliver()
{
    OrdinationDelivery d;
    if (closing_ || !InMode())
        return d;
    // Evaluated afresh at each use, so the loop below sees the flags raised when the visualisation
    // opens. A hidden block is skipped and keeps its flag.
    auto due = [this](int block) { return Pending(block) && Shown(block); };
    if (!visOpen_ && (due(1) || due(2))) {
        // A new visualisation shows both predictions, whichever was asked for.
        visOpen_ = true;
        seqLabel_.assign(1, ' ');
        d.openVisualisation = true;
        SetPending(1, true);
        SetPending(2, true);
    }
    d.sequence = Mode() == OrdinationMode::Sequence;
    for (int block : {1, 2}) {
        if (!due(block))
            continue;
        try {
            ord_->UpdateEstimate(block);
        } catch (const std::exception& e) {
            // Clearing the flag keeps the next Deliver() from repeating the same failing estimate;
            // the other block is still tried.
            SetPending(block, false);
            d.failure[Index(block)] = std::string(e.what());
            continue;
        }
        d.estimated[Index(block)] = true;
    }
    return d;
}

// --- the visualisation ---------------------------------------------------------------------------

bool OrdinationInteraction::Play(bool down)
{
    if (!closing_ && down && FrameCount() >= 1) {
        // Holds the last frame shown, with 0 for none yet, so the first Tick shows frame 1.
        playedFrame_ = 0;
        playing_ = true;
        return true;
    }
    Stop();
    return false;
}

void OrdinationInteraction::Stop() { playing_ = false; }

OrdinationTick OrdinationInteraction::Tick(bool loop)
{
    const int count = FrameCount();
    // Without `loop`, three frames give ticks 1, 2, 3 and then a fourth that stops, so the last
    // frame stays up for a full interval. With `loop`, the counter returns to 0 at frame 3 and the
    // next tick shows frame 1.
    if (closing_ || !playing_ || playedFrame_ >= count) {
        playing_ = false;
        return {true, 0};
    }
    ++playedFrame_;
    const int frame = playedFrame_;
    seqLabel_ = "Seq. #" + std::to_string(frame);
    ord_->ShowFrame(frame);
    if (frame == count && loop)
        playedFrame_ = 0;
    return {false, frame};
}

OrdinationUpdate OrdinationInteraction::VisualisationClosed()
{
    OrdinationUpdate u;
    // EndModes has already cleared visOpen_ when it asked for the window to close, so the close
    // that follows does not end the modes a second time.
    const bool wasOpen = visOpen_;
    visOpen_ = false;
    playing_ = false;
    if (closing_)
        return u;
    u.changed = true;
    if (wasOpen)
        EndModes(u);
    u.repaint = true;
    MarkDue(u);
    return u;
}

void OrdinationInteraction::OrdinationClosing()
{
    closing_ = true;
    playing_ = false;
    dragging_ = false;
}

} // namespace korvane
