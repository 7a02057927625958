--[[ Carries the settings of earlier releases of the module over to this one.

Earlier releases kept the editor options as one JSON text in the preference "editorOptions";
this release keeps each option as a preference of its own. The migration runs when Lightroom
loads the module and does nothing once the preferences say they are current. ]]

local LrPrefs = import "LrPrefs"

local json = require "json"

local CURRENT_SETTINGS_VERSION = 4

local prefs = LrPrefs.prefsForPlugin()

if (prefs.settingsVersion or 0) < CURRENT_SETTINGS_VERSION then
	local text = prefs.editorOptions
	if type(text) == "string" and text ~= "" then
		local ok, options = pcall(json.decode, text)
		if ok and type(options) == "table" then
			if options.fileFormat ~= nil then prefs.fileFormat = options.fileFormat end
			if options.colorSpace ~= nil then prefs.colorSpace = options.colorSpace end
			if options.bitDepth ~= nil then prefs.bitDepth = options.bitDepth end
		end
	end
	prefs.editorOptions = nil
	prefs.settingsVersion = CURRENT_SETTINGS_VERSION
end
