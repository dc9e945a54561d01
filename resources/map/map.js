// The map pane's page: one marker that follows the car, the drive's track under it, and a scale
// bar. The program calls only the functions of BBV_API; each one swallows every script error
// (a page whose map could not be made keeps working as a page that does nothing).
'use strict';

var bbvMap = null;
var bbvMarker = null;
var bbvTrack = null;
// FitTrack's view: asked for (shown once the map has a size) and shown (the marker then moves
// inside it, the map standing still while the marker is in view).
var bbvFitAsked = false;
var bbvFitted = false;
var bbvLastArgs = [];

function bbvGuard(f) {
    try {
        return f();
    } catch (e) {
        return undefined;
    }
}

function bbvInit() {
    bbvGuard(function () {
        var centre = [37.5660483, 126.9779299];
        var config = window.BBV_MAP || {};
        bbvMap = L.map('map-canvas', { zoomControl: false, fadeAnimation: false, zoomAnimation: false });
        bbvMap.setView(centre, 16);
        if (config.tiles) {
            L.tileLayer(config.tiles, { maxZoom: 19, attribution: config.attribution || '' }).addTo(bbvMap);
        }
        L.control.scale({ imperial: false, position: 'bottomleft' }).addTo(bbvMap);
        bbvMarker = L.marker(centre).addTo(bbvMap);
    });
}

window.addEventListener('load', bbvInit);

// Latitude x and longitude y, as strings of decimal numbers: marker there, map panned to it.
function DrawCurrent(x, y) {
    bbvGuard(function () {
        bbvLastArgs = [String(x), String(y)];
        var lat = parseFloat(x);
        var lon = parseFloat(y);
        if (!isFinite(lat) || !isFinite(lon) || Math.abs(lat) > 90 || Math.abs(lon) > 180)
            return;
        bbvMarker.setLatLng([lat, lon]);
        if (!bbvFitted || !bbvMap.getBounds().contains([lat, lon]))
            bbvMap.panTo([lat, lon], { animate: false });
    });
}

// The drive's valid fixes as [[lat, lon], ...], drawn as one line under the marker.
function DrawTrack(points) {
    bbvGuard(function () {
        if (bbvTrack) {
            bbvTrack.remove();
            bbvTrack = null;
        }
        bbvFitAsked = false;
        bbvFitted = false;
        if (!Array.isArray(points) || points.length === 0)
            return;
        bbvTrack = L.polyline(points, { color: '#1d6fd6', weight: 4, opacity: 0.85, interactive: false });
        bbvTrack.addTo(bbvMap);
        bbvMarker.setZIndexOffset(1000);
    });
}

// The whole track in view (as large as it fits, no closer than the usual zoom), now or once
// the map has a size; the marker then moves inside it. The next DrawTrack ends it.
function bbvFit() {
    if (!bbvFitAsked || !bbvTrack || bbvMap.getSize().x === 0 || bbvMap.getSize().y === 0)
        return false;
    bbvMap.fitBounds(bbvTrack.getBounds(), { padding: [12, 12], maxZoom: 16, animate: false });
    bbvFitAsked = false;
    bbvFitted = true;
    return true;
}

function FitTrack() {
    bbvGuard(function () {
        bbvFitAsked = true;
        bbvFit();
    });
}

// The pane changed size (it grows from 0 x 0 when it is shown).
function Resize() {
    bbvGuard(function () {
        var at = bbvMarker.getLatLng();
        bbvMap.invalidateSize({ pan: false });
        if (bbvFitAsked || bbvFitted) {
            bbvFitAsked = true;  // the whole track again, in the new size
            bbvFit();
            return;
        }
        bbvMap.setView(at, bbvMap.getZoom(), { animate: false });
    });
}

// For checks: the marker's position "lat,lon" with six decimals, the last DrawCurrent
// arguments, and how many points the track has.
function MarkerPosition() {
    return bbvGuard(function () {
        var p = bbvMarker.getLatLng();
        return p.lat.toFixed(6) + ',' + p.lng.toFixed(6);
    }) || '';
}

function LastDrawCurrent() {
    return bbvLastArgs.join('|');
}

function TrackLength() {
    return String(bbvTrack ? bbvTrack.getLatLngs().length : 0);
}

function MapReady() {
    return bbvMap && bbvMarker ? 'yes' : 'no';
}

window.BBV_API = {
    DrawCurrent: DrawCurrent,
    DrawTrack: DrawTrack,
    FitTrack: FitTrack,
    Resize: Resize,
    MarkerPosition: MarkerPosition,
    LastDrawCurrent: LastDrawCurrent,
    TrackLength: TrackLength,
    MapReady: MapReady
};
