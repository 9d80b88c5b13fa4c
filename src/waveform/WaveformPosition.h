#pragma once

namespace Waveform {

// Where the horizontal centre line lies, as a fraction of the drawing height from the top.
class Position {
  public:
    enum class Case { custom, top, middle, bottom };

    static Position custom(double fraction) { return Position(Case::custom, fraction); }
    static Position top() { return Position(Case::top, 0); }
    static Position middle() { return Position(Case::middle, 0); }
    static Position bottom() { return Position(Case::bottom, 0); }

    Case kind() const { return case_; }
    // 0, 0.5 or 1 for the fixed cases; a custom fraction clamped to 0...1, not-a-number giving 0.
    double value() const;

    // Same case and, for custom, payloads equal as doubles: custom(0.5) is not middle().
    bool operator==(const Position& other) const;

  private:
    Position(Case kind, double payload) : case_(kind), payload_(payload) {}

    Case case_;
    double payload_;
};

} // namespace Waveform
