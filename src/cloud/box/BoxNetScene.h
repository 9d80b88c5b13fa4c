#pragma once

// Registers the scene "BoxNetViewController" of the storyboard "BoxNetSB": the Box browser with its table
// filling the view, the screen as the table's data source and delegate. Call once at start-up.
void registerBoxNetScene();
