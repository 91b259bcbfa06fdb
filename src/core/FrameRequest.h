#pragma once

// The 3D view draws a frame only when something asks for one, and keeps drawing only while
// something moves. Whatever changes what the view shows (an edit, a load, a selection, a setting,
// a drop, a finished download or shadow) calls RequestFrame(); whatever changes the picture over
// time without input (an animation, a download drawn in the view) holds a ContinuousFrames for as
// long as it runs. The view registers how a request reaches it; without a view both do nothing.
// Input that reaches the view asks for its own frames.

#include <atomic>

// Called on the GUI thread with each request.
using FrameRequestHandler = void (*)();
void SetFrameRequestHandler(FrameRequestHandler handler);

// Any thread. Requests made before the view draws again are drawn in one frame. Off the GUI
// thread the request is passed to it.
void RequestFrame();

// Counts every RequestFrame ever made, on any thread, with or without a view: what is drawn from
// a picture kept between frames is drawn again when the count moved.
unsigned int FrameRequestRevision();

// While at least one exists (created on the GUI thread), the view draws frame after frame.
class ContinuousFrames
{
public:
    ContinuousFrames();
    ~ContinuousFrames();
    ContinuousFrames(const ContinuousFrames&) = delete;
    ContinuousFrames& operator=(const ContinuousFrames&) = delete;

    // Whether any exists now.
    static bool Wanted();

private:
    static std::atomic<int> s_nHolders;
};

// While at least one exists (created on the GUI thread), the view draws no frame: work on the GUI
// thread that lets events through for its progress dialog must not have the whole design drawn
// behind the dialog. Requests made meanwhile are drawn in one frame when the last hold ends.
class FrameHold
{
public:
    FrameHold();
    ~FrameHold();
    FrameHold(const FrameHold&) = delete;
    FrameHold& operator=(const FrameHold&) = delete;

    // Whether any exists now.
    static bool Active();

private:
    static int s_nHolders;
};
