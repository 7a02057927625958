--[[ Lightroom to Lumivane: the Lightroom Classic plug-in module of Lumivane X4 by Quarnel.

This copy comes from the sample payload of the installer's source repository. It registers the
module and carries earlier settings over (migrate.lua); the product's own module adds its
commands in the same place. ]]

return {
	LrSdkVersion = 6.0,
	LrSdkMinimumVersion = 6.0,
	LrToolkitIdentifier = "com.quarnel.lightroom.lumivane",
	LrPluginName = "Lightroom to Lumivane",
	LrInitPlugin = "migrate.lua",
	VERSION = { major = 4, minor = 0, revision = 0, build = 0 },
}
