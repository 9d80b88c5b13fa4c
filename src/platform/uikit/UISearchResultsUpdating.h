#pragma once

class UISearchController;

// Told whenever the search text or the search's activity changes.
class UISearchResultsUpdating {
  public:
    virtual ~UISearchResultsUpdating() = default;
    virtual void updateSearchResultsForSearchController(UISearchController&) = 0;
};
