#pragma once
// Registers the map page's resources (":/map/...": the page, its script and style, Leaflet and
// its images). Call once before the page is served; repeated calls do nothing more.
void InitMapResources();
